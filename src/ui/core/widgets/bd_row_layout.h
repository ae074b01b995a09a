/*
 * Declares a layout for a row whose columns are fixed at construction, with a height that can
 * follow the width it is given.
 */
#pragma once

#include "ui/core/widgets/bd_column.h"

#include <QLayout>

// Lays one widget per column out along a row by BdRowGeometry, each centred vertically.
class BdRowLayout final : public QLayout
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdRowLayout)

public:
    explicit BdRowLayout(QList<BdColumn> columns, QWidget *parent = nullptr);
    ~BdRowLayout() override;

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override { return int(m_items.size()); }
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    void setGeometry(const QRect &rect) override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    // Qt asks a layout for heightForWidth() only when this is true; otherwise the row would get
    // its height from the size hints alone.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

private:
    [[nodiscard]] int contentHeight(int contentWidth) const;

    QList<BdColumn> m_columns;
    QList<QLayoutItem *> m_items;
};

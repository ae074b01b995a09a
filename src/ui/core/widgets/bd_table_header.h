#pragma once

#include "ui/core/widgets/bd_column.h"

#include <QMargins>
#include <QWidget>

// The header band of a kit table: each column's caption, muted and bold, in the row layout.
class BdTableHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdTableHeader)

public:
    explicit BdTableHeader(QList<BdColumn> columns, QWidget *parent = nullptr);

    void setPadding(const QMargins &padding);
    // Where each caption stands, in this widget's coordinates.
    [[nodiscard]] QList<QRectF> captionRects() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont captionFont() const;

    QList<BdColumn> m_columns;
    QMargins m_padding{16, 8, 16, 8};
};

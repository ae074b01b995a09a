#pragma once

#include "ui/core/widgets/bd_column.h"

#include <QMargins>
#include <QWidget>

class BdTableHeader;
class QVBoxLayout;

// What BdTable and BdTableShell share: inside a margin, a bordered surface with corners of 4
// holding the header, a 1-px divider and the body, which takes the height left.
class BdTableFrame final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdTableFrame)

public:
    explicit BdTableFrame(const QList<BdColumn> &columns, QWidget *parent = nullptr);

    [[nodiscard]] BdTableHeader *header() const { return m_header; }
    void setMargin(const QMargins &margin);
    // The frame takes ownership; a previous body goes.
    void setBody(QWidget *body, int stretch);
    [[nodiscard]] QWidget *body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QRectF surfaceRect() const;

    QVBoxLayout *m_outer = nullptr;
    QVBoxLayout *m_inner = nullptr;
    BdTableHeader *m_header = nullptr;
    QWidget *m_body = nullptr;
};

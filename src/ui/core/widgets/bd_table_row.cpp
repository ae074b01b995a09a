/*
 * Holds one row's cell widgets in a BdRowLayout and paints nothing but the shade behind them; the
 * cells draw themselves.
 */
#include "ui/core/widgets/bd_table_row.h"

#include "ui/core/widgets/bd_row_layout.h"

#include <QPainter>

BdTableRow::BdTableRow(const QList<BdColumn> &columns, const QList<QWidget *> &cells,
                       QWidget *parent)
    : BdTappable(parent)
    , m_cells(cells)
{
    // Must come before setPadding(), which reaches it through layout() to set its margins.
    auto *layout = new BdRowLayout(columns, this);
    for (QWidget *cell : cells)
        layout->addWidget(cell);
    setPadding(defaultPadding);
    setMinHeight(defaultMinHeight);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void BdTableRow::setPadding(const QMargins &padding)
{
    layout()->setContentsMargins(padding);
}

void BdTableRow::setMinHeight(int height)
{
    setMinimumHeight(height);
}

void BdTableRow::paintEvent(QPaintEvent *)
{
    // No value means nothing to shade, and whatever lies behind the row shows through.
    const std::optional<QColor> shade = tapShade();
    if (!shade)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), *shade);
}

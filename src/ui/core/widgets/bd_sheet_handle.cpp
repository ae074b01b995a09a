/*
 * Paints a small centred bar and, in wrap(), stacks it above a sheet's body in one column.
 */
#include "ui/core/widgets/bd_sheet_handle.h"

#include "ui/core/theme/app_theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int barWidth = 32;
constexpr int barHeight = 4;
constexpr int gap = 10;

} // namespace

BdSheetHandle::BdSheetHandle(QWidget *parent)
    : QWidget(parent)
{
    // Fixed at 4 + 2 * 10 = 24 px, so a lack of height falls on the body.
    setFixedHeight(barHeight + 2 * gap);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QWidget *BdSheetHandle::wrap(QWidget *body, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new BdSheetHandle(column));
    layout->addWidget(body, 1);
    // Maximum lets the column shrink below its size hint but not grow past it.
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return column;
}

QSize BdSheetHandle::sizeHint() const
{
    return {barWidth, barHeight + 2 * gap};
}

void BdSheetHandle::paintEvent(QPaintEvent *)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(colors.onSurfaceVariant, 0.4));
    // In a width of 375 the bar starts at (375 - 32) / 2.0 = 171.5; integer division would drop
    // the half pixel.
    const QRectF bar((width() - barWidth) / 2.0, gap, barWidth, barHeight);
    painter.drawRoundedRect(bar, barHeight / 2.0, barHeight / 2.0);
}

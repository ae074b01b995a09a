/*
 * Turns a count into a short text and paints it as a pill. A count below 1 gives an empty text,
 * which paint skips, so callers can pass the result straight on.
 */
#include "ui/core/widgets/bd_badge.h"

#include "ui/core/theme/app_theme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace BdBadge {

QString text(int count)
{
    if (count < 1)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

void paint(QPainter &painter, const QPointF &centre, const QString &text, const QFont &base)
{
    if (text.isEmpty())
        return;
    const AppColorScheme &colors = AppTheme::current().colors;
    QFont font = base;
    font.setPixelSize(10);
    font.setWeight(QFont::Bold);
    // Four pixels of room on either side: a 6 px text stays at the minimum of 16, a circle with
    // the radius of 8, while a 20 px text gives 28.
    const double width = std::max(16.0, QFontMetricsF(font).horizontalAdvance(text) + 8);
    QRectF badge(0, 0, width, 16);
    badge.moveCenter(centre);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toColor(colors.error));
    painter.drawRoundedRect(badge, 8, 8);
    painter.setFont(font);
    painter.setPen(toColor(colors.onError));
    painter.drawText(badge, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace BdBadge

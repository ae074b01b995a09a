/*
 * Draws icons as text: the enum value becomes a single character, set in the icon font and centred
 * in the box. icon() sends the same painting to a transparent pixmap.
 */
#include "ui/core/widgets/bd_icons.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QString>

namespace BdIcons {

QString text(BdIcon icon)
{
    return QString(QChar(char16_t(icon)));
}

void paint(QPainter &painter, const QRectF &box, BdIcon icon, const QColor &color)
{
    QFont font(QString::fromLatin1(fontFamily));
    // The glyphs are drawn on a square em: a pixel size equal to the box fills it.
    font.setPixelSize(qMax(1, qRound(qMin(box.width(), box.height()))));
    // Keeps Qt from taking the character from another font when this one lacks it.
    font.setStyleStrategy(QFont::NoFontMerging);
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, text(icon));
    painter.restore();
}

QIcon icon(BdIcon glyph)
{
    constexpr int side = 48;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, side, side), glyph, Qt::black);
    // Painting must end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace BdIcons

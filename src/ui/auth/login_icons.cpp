/*
 * Draws the sign-in icons in code on a transparent 48 by 48 canvas and supplies the example
 * address for e-mail fields. Each icon function passes its drawing steps to drawn(), which
 * prepares the painter and wraps the result in a QIcon.
 */
#include "ui/auth/login_icons.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// Canvas side in pixels; the coordinates in the icon functions below are absolute within it, so
// changing it alone would not scale the drawings.
constexpr int side = 48;

QIcon drawn(const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

namespace LoginIcons {

QIcon mail()
{
    return drawn([](QPainter &p) {
        p.drawRoundedRect(QRectF(6, 11, 36, 26), 3, 3);
        p.drawPolyline(QPolygonF({QPointF(7, 13), QPointF(24, 26), QPointF(41, 13)}));
    });
}

QIcon lock()
{
    return drawn([](QPainter &p) {
        p.drawRoundedRect(QRectF(10, 21, 28, 21), 3, 3);
        QPainterPath shackle;
        shackle.moveTo(16, 21);
        shackle.lineTo(16, 15);
        // Starts at the left end (16, 15) and sweeps clockwise over the top, reaching y = 6, to
        // (32, 15), where the right leg goes down.
        shackle.arcTo(QRectF(16, 6, 16, 18), 180, -180);
        shackle.lineTo(32, 21);
        p.drawPath(shackle);
    });
}

QIcon eye(bool open)
{
    return drawn([open](QPainter &p) {
        QPainterPath outline;
        outline.moveTo(4, 24);
        // The curve only reaches halfway to its control point: the lid peaks at y = 14, not 4, and
        // the lower one at 34.
        outline.quadTo(24, 4, 44, 24);
        outline.quadTo(24, 44, 4, 24);
        p.drawPath(outline);
        p.drawEllipse(QPointF(24, 24), 6, 6);
        if (!open)
            p.drawLine(QPointF(8, 40), QPointF(40, 8));
    });
}

QIcon chat()
{
    return drawn([](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x25, 0xD3, 0x66));
        QPainterPath bubble;
        bubble.addEllipse(QRectF(5, 4, 39, 39));
        bubble.moveTo(8, 33);
        bubble.lineTo(4, 45);
        bubble.lineTo(17, 41);
        bubble.closeSubpath();
        p.drawPath(bubble.simplified());
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. From 200
        // over 140 degrees this runs through the bottom to 340, a curve like a smile.
        p.drawArc(QRectF(15, 14, 19, 19), 200 * 16, 140 * 16);
    });
}

QString emailExample()
{
    return QStringLiteral("nama@toko.com");
}

} // namespace LoginIcons

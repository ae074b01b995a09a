#include "core/widgets/bd_glyphs.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>

namespace {

// Points are given on a 24-unit grid, as icon sets draw them.
QPointF at(const QRectF &box, double x, double y)
{
    return {box.left() + box.width() * x / 24.0, box.top() + box.height() * y / 24.0};
}

QPen strokePen(const QColor &color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void circle(QPainter &painter, const QRectF &box, const QColor &color)
{
    const double stroke = box.width() / 12.0;
    painter.setPen(strokePen(color, stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(at(box, 3, 3), at(box, 21, 21)));
}

} // namespace

void BdGlyphs::chevronDown(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, box.width() / 12.0));
    painter.setBrush(Qt::NoBrush);
    QPainterPath path(at(box, 7, 10));
    path.lineTo(at(box, 12, 15));
    path.lineTo(at(box, 17, 10));
    painter.drawPath(path);
    painter.restore();
}

void BdGlyphs::check(QPainter &painter, const QRectF &box, const QColor &color, double stroke)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, stroke));
    painter.setBrush(Qt::NoBrush);
    QPainterPath path(at(box, 5, 12.5));
    path.lineTo(at(box, 10, 17.5));
    path.lineTo(at(box, 19, 7.5));
    painter.drawPath(path);
    painter.restore();
}

void BdGlyphs::checkCircle(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    circle(painter, box, color);
    QPainterPath path(at(box, 8, 12.2));
    path.lineTo(at(box, 10.8, 15));
    path.lineTo(at(box, 16.2, 9.4));
    painter.drawPath(path);
    painter.restore();
}

void BdGlyphs::alertCircle(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    circle(painter, box, color);
    painter.drawLine(at(box, 12, 7.5), at(box, 12, 13));
    painter.drawPoint(at(box, 12, 16.5));
    painter.restore();
}

void BdGlyphs::infoCircle(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    circle(painter, box, color);
    painter.drawLine(at(box, 12, 11), at(box, 12, 16.5));
    painter.drawPoint(at(box, 12, 7.5));
    painter.restore();
}

void BdGlyphs::chevronRight(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, box.width() / 12.0));
    painter.setBrush(Qt::NoBrush);
    QPainterPath path(at(box, 10, 7));
    path.lineTo(at(box, 15, 12));
    path.lineTo(at(box, 10, 17));
    painter.drawPath(path);
    painter.restore();
}

void BdGlyphs::refresh(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, box.width() / 12.0));
    painter.setBrush(Qt::NoBrush);
    // A circle open at the top right, with the arrow head at its end.
    const QRectF ring(at(box, 5, 5), at(box, 19, 19));
    painter.drawArc(ring, 60 * 16, 300 * 16);
    QPainterPath head(at(box, 19.5, 4.5));
    head.lineTo(at(box, 19.5, 9));
    head.lineTo(at(box, 15, 9));
    painter.drawPath(head);
    painter.restore();
}

void BdGlyphs::store(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, box.width() / 12.0));
    painter.setBrush(Qt::NoBrush);
    // Awning, walls and door of a shop front.
    QPainterPath awning(at(box, 3, 9));
    awning.lineTo(at(box, 5, 4));
    awning.lineTo(at(box, 19, 4));
    awning.lineTo(at(box, 21, 9));
    awning.closeSubpath();
    painter.drawPath(awning);
    QPainterPath walls(at(box, 5, 12));
    walls.lineTo(at(box, 5, 20));
    walls.lineTo(at(box, 19, 20));
    walls.lineTo(at(box, 19, 12));
    painter.drawPath(walls);
    QPainterPath door(at(box, 10, 20));
    door.lineTo(at(box, 10, 15));
    door.lineTo(at(box, 14, 15));
    door.lineTo(at(box, 14, 20));
    painter.drawPath(door);
    painter.restore();
}

void BdGlyphs::inventoryBox(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, box.width() / 12.0));
    painter.setBrush(Qt::NoBrush);
    // A lidded box with a handle slot.
    painter.drawRoundedRect(QRectF(at(box, 3, 4), at(box, 21, 8)), box.width() / 24.0,
                            box.width() / 24.0);
    QPainterPath body(at(box, 4.5, 8));
    body.lineTo(at(box, 4.5, 20));
    body.lineTo(at(box, 19.5, 20));
    body.lineTo(at(box, 19.5, 8));
    painter.drawPath(body);
    painter.drawLine(at(box, 10, 12), at(box, 14, 12));
    painter.restore();
}

void BdGlyphs::desktopOff(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, box.width() / 12.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(at(box, 3, 4), at(box, 21, 16)), box.width() / 24.0,
                            box.width() / 24.0);
    painter.drawLine(at(box, 12, 16), at(box, 12, 20));
    painter.drawLine(at(box, 8, 20), at(box, 16, 20));
    painter.drawLine(at(box, 2.5, 2.5), at(box, 21.5, 21.5));
    painter.restore();
}

void BdGlyphs::spinner(QPainter &painter, const QRectF &box, const QColor &color, double stroke,
                       double degrees)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, stroke));
    painter.setBrush(Qt::NoBrush);
    const QRectF arc = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.drawArc(arc, -int(degrees * 16), 270 * 16);
    painter.restore();
}

QIcon BdGlyphs::icon(Glyph glyph)
{
    constexpr int side = 96;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    glyph(painter, QRectF(0, 0, side, side), QColor(Qt::black));
    painter.end();
    return QIcon(pixmap);
}

#include "core/widgets/bd_glyphs.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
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

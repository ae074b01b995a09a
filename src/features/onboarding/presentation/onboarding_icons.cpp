/*
 * Draws seven line glyphs with QPainter from coordinates written on a 24 by 24 grid. The helpers
 * at() and span() scale those coordinates to the box, so one set of numbers serves any size. Each
 * glyph function first opens a Stroke, which sets up the painter and gives its earlier state back
 * when the function returns. Pen width, reading circles and wave radii follow the box's width
 * alone, so proportions hold only in a square box.
 */
#include "features/onboarding/presentation/onboarding_icons.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

namespace {

// Scales a grid point and shifts it by the box's corner: in a box 48 wide with its left at 10, x =
// 12 lands on 10 + 48 * 12 / 24 = 34.
QPointF at(const QRectF &box, double x, double y)
{
    return {box.left() + box.width() * x / 24.0, box.top() + box.height() * y / 24.0};
}

// The first pair is the top left corner and the second the bottom right; swapped, they would give
// a negative size.
QRectF span(const QRectF &box, double x1, double y1, double x2, double y2)
{
    return {at(box, x1, y1), at(box, x2, y2)};
}

// Outline pen of two grid units, restored when the glyph is drawn.
class Stroke final
{
public:
    Stroke(QPainter &painter, const QRectF &box, const QColor &color)
        : m_painter(painter)
    {
        // A twelfth of the width is two of the 24 units: 2 px in a 24 px box, 4 px in a 48 px one.
        QPen pen(color, box.width() / 12.0);
        // With round caps a lone drawPoint shows as a round dot as wide as the pen, which the
        // till's keys and the dot under the waves rely on.
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        // Must come before the setters below, or restore() would bring back the glyph's settings
        // instead of the caller's.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(pen);
        // A brush left set by the caller would fill the ellipses, rectangles and paths.
        painter.setBrush(Qt::NoBrush);
    }
    ~Stroke() { m_painter.restore(); }
    // A copy would call restore() a second time for one save().
    Q_DISABLE_COPY_MOVE(Stroke)

private:
    QPainter &m_painter;
};

} // namespace

void OnboardingIcons::language(QPainter &painter, const QRectF &box, const QColor &color)
{
    // The object needs a name: an unnamed temporary would restore the painter before the first
    // shape is drawn.
    const Stroke stroke(painter, box, color);
    // A globe: its outline, one meridian and two parallels.
    painter.drawEllipse(span(box, 3, 3, 21, 21));
    painter.drawEllipse(span(box, 8, 3, 16, 21));
    // The ends meet the outline: three units off the centre, a circle of radius 9 is sqrt(81 - 9)
    // = 8.49 wide to each side, so about 3.5 to 20.5.
    painter.drawLine(at(box, 3.5, 9), at(box, 20.5, 9));
    painter.drawLine(at(box, 3.5, 15), at(box, 20.5, 15));
}

void OnboardingIcons::pointOfSale(QPainter &painter, const QRectF &box, const QColor &color)
{
    const Stroke stroke(painter, box, color);
    // A till: display on a stand, key body and cash drawer.
    painter.drawRoundedRect(span(box, 6, 2.5, 18, 7.5), 1, 1);
    painter.drawLine(at(box, 12, 7.5), at(box, 12, 10));
    painter.drawRoundedRect(span(box, 3.5, 10, 20.5, 17), 1.5, 1.5);
    painter.drawRect(span(box, 2.5, 17, 21.5, 21));
    for (double x : {8.0, 12.0, 16.0})
        painter.drawPoint(at(box, x, 13.5));
}

void OnboardingIcons::insights(QPainter &painter, const QRectF &box, const QColor &color)
{
    const Stroke stroke(painter, box, color);
    // A rising line through four readings over its base line.
    const QPointF readings[] = {at(box, 3.5, 17), at(box, 9, 11), at(box, 13.5, 14.5),
                                at(box, 20.5, 6)};
    painter.drawPolyline(readings, 4);
    for (const QPointF &reading : readings)
        painter.drawEllipse(reading, box.width() / 24.0, box.width() / 24.0);
    painter.drawLine(at(box, 3, 21.5), at(box, 21, 21.5));
}

void OnboardingIcons::wifiOff(QPainter &painter, const QRectF &box, const QColor &color)
{
    const Stroke stroke(painter, box, color);
    // Three waves over a dot, struck through.
    const QPointF centre = at(box, 12, 19.5);
    for (double radius : {4.5, 9.0, 13.5}) {
        const double r = radius * box.width() / 24.0;
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock: from 45
        // over 90 degrees is the upper quarter.
        painter.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    painter.drawPoint(centre);
    painter.drawLine(at(box, 3, 3), at(box, 21, 21));
}

void OnboardingIcons::premiumBadge(QPainter &painter, const QRectF &box, const QColor &color)
{
    const Stroke stroke(painter, box, color);
    // A medal on two ribbon tails, a star in its middle.
    painter.drawEllipse(span(box, 5, 2, 19, 16));
    // Both ends of the open path lie just inside the medal's rim, 6.8 units from its centre
    // against a radius of 7, so no gap shows.
    QPainterPath tails(at(box, 8, 14.5));
    tails.lineTo(at(box, 7, 22));
    tails.lineTo(at(box, 12, 19.5));
    tails.lineTo(at(box, 17, 22));
    tails.lineTo(at(box, 16, 14.5));
    painter.drawPath(tails);
    QPainterPath star(at(box, 12, 5.5));
    star.lineTo(at(box, 13.2, 8));
    star.lineTo(at(box, 15.8, 8.3));
    star.lineTo(at(box, 13.8, 10));
    star.lineTo(at(box, 14.3, 12.5));
    star.lineTo(at(box, 12, 11.2));
    star.lineTo(at(box, 9.7, 12.5));
    star.lineTo(at(box, 10.2, 10));
    star.lineTo(at(box, 8.2, 8.3));
    star.lineTo(at(box, 10.8, 8));
    star.closeSubpath();
    painter.drawPath(star);
}

void OnboardingIcons::flask(QPainter &painter, const QRectF &box, const QColor &color)
{
    const Stroke stroke(painter, box, color);
    // A conical flask with its liquid line.
    painter.drawLine(at(box, 8, 2.5), at(box, 16, 2.5));
    // Left open at the neck, where the rim line drawn above closes it.
    QPainterPath body(at(box, 10, 2.5));
    body.lineTo(at(box, 10, 9));
    body.lineTo(at(box, 4, 19.5));
    body.quadTo(at(box, 3.5, 21.5), at(box, 5.5, 21.5));
    body.lineTo(at(box, 18.5, 21.5));
    body.quadTo(at(box, 20.5, 21.5), at(box, 20, 19.5));
    body.lineTo(at(box, 14, 9));
    body.lineTo(at(box, 14, 2.5));
    painter.drawPath(body);
    painter.drawLine(at(box, 6.8, 15), at(box, 17.2, 15));
}

void OnboardingIcons::swipe(QPainter &painter, const QRectF &box, const QColor &color)
{
    const Stroke stroke(painter, box, color);
    // A finger's touch with arrows to both sides.
    painter.drawEllipse(span(box, 9, 12, 15, 18));
    painter.drawLine(at(box, 3, 7), at(box, 21, 7));
    painter.drawPolyline(QPolygonF({at(box, 6, 4), at(box, 3, 7), at(box, 6, 10)}));
    painter.drawPolyline(QPolygonF({at(box, 18, 4), at(box, 21, 7), at(box, 18, 10)}));
}

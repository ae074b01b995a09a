/*
 * Draws line icons with QPainter from coordinates on a 24-unit grid, so one set of numbers serves
 * a box of any size. Each glyph function sets up the pen through a scoped GlyphStroke, maps its
 * points with at() or span(), and leaves the painter as it found it. icon() runs such a function
 * once into a pixmap to make a QIcon, and tinted() recolours an icon's pixmap afterwards.
 */
#include "ui/core/widgets/bd_glyphs.h"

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
    // In a box 48 wide whose left edge is at 10, x = 12 gives 10 + 48 * 12 / 24 = 34, the middle.
    return {box.left() + box.width() * x / 24.0, box.top() + box.height() * y / 24.0};
}

// The line weight of a glyph: 2 units of the grid.
double lineWidth(const QRectF &box)
{
    // Taken from the width alone: a box 24 wide gets a line of 2, one 96 wide a line of 8.
    return box.width() / 12.0;
}

// The painter set up for one outline glyph (antialiased, round caps and joins, no fill), and put
// back as it was once the glyph is drawn.
class GlyphStroke final
{
public:
    // Saves the painter before changing it, and the destructor restores it, so the object must be
    // a named local that lives until the last stroke. An unnamed temporary would be destroyed at
    // once and the glyph drawn with the caller's pen.
    GlyphStroke(QPainter &painter, const QColor &color, double width)
        : m_painter(painter)
    {
        QPen pen(color, width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
    }
    ~GlyphStroke() { m_painter.restore(); }
    Q_DISABLE_COPY_MOVE(GlyphStroke)

private:
    QPainter &m_painter;
};

// Takes two opposite corners, not a corner and a size: 3, 3, 21, 21 is a square 18 units wide.
QRectF span(const QRectF &box, double x1, double y1, double x2, double y2)
{
    return {at(box, x1, y1), at(box, x2, y2)};
}

// Three waves over a dot: a wifi signal.
void wifiWaves(QPainter &painter, const QRectF &box)
{
    const QPointF centre = at(box, 12, 19.5);
    for (double radius : {4.5, 9.0, 13.5}) {
        const double r = radius * box.width() / 24.0;
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 45 and sweeping 90 gives a quarter circle that points straight up.
        painter.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    // With a round-capped pen a point comes out as a dot as wide as the line; the other glyphs
    // make their dots the same way.
    painter.drawPoint(centre);
}

// A cloud outline over the lower two thirds of the box.
QPainterPath cloudOutline(const QRectF &box)
{
    // Runs clockwise from the base: left side, top, right side. arcTo() first draws a straight
    // line from the current point to the start of its arc, which joins the three bumps without
    // gaps.
    QPainterPath cloud(at(box, 7, 19));
    cloud.arcTo(QRectF(at(box, 2.5, 11), at(box, 10.5, 19)), 270, -180);
    cloud.arcTo(QRectF(at(box, 6, 5), at(box, 17, 16)), 160, -150);
    cloud.arcTo(QRectF(at(box, 14, 10), at(box, 21.5, 19)), 80, -170);
    // The last arc ends at the bottom, at y = 19, so closing the path draws the flat base back to
    // the start.
    cloud.closeSubpath();
    return cloud;
}

void circle(QPainter &painter, const QRectF &box)
{
    painter.drawEllipse(QRectF(at(box, 3, 3), at(box, 21, 21)));
}

} // namespace

void BdGlyphs::chevronDown(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    // One path rather than two lines, so that the pen's round join shapes the tip.
    QPainterPath path(at(box, 7, 10));
    path.lineTo(at(box, 12, 15));
    path.lineTo(at(box, 17, 10));
    painter.drawPath(path);
}

// The stroke is in the painter's own units, not grid units, so the caller must scale it with the
// box.
void BdGlyphs::check(QPainter &painter, const QRectF &box, const QColor &color, double stroke)
{
    const GlyphStroke glyph(painter, color, stroke);
    QPainterPath path(at(box, 5, 12.5));
    path.lineTo(at(box, 10, 17.5));
    path.lineTo(at(box, 19, 7.5));
    painter.drawPath(path);
}

void BdGlyphs::checkCircle(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    circle(painter, box);
    // Smaller than the tick of check(), so that it stays clear of the circle around it.
    QPainterPath path(at(box, 8, 12.2));
    path.lineTo(at(box, 10.8, 15));
    path.lineTo(at(box, 16.2, 9.4));
    painter.drawPath(path);
}

void BdGlyphs::alertCircle(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    circle(painter, box);
    painter.drawLine(at(box, 12, 7.5), at(box, 12, 13));
    painter.drawPoint(at(box, 12, 16.5));
}

void BdGlyphs::infoCircle(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    circle(painter, box);
    // The reverse of alertCircle(): here the dot is above the stem, at 7.5, and the stem runs from
    // 11 to 16.5.
    painter.drawLine(at(box, 12, 11), at(box, 12, 16.5));
    painter.drawPoint(at(box, 12, 7.5));
}

void BdGlyphs::chevronRight(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    // The points of chevronDown() with x and y swapped.
    QPainterPath path(at(box, 10, 7));
    path.lineTo(at(box, 15, 12));
    path.lineTo(at(box, 10, 17));
    painter.drawPath(path);
}

void BdGlyphs::refresh(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    // A circle open at the top right, with the arrow head at its end.
    const QRectF ring(at(box, 5, 5), at(box, 19, 19));
    // Starts at 60 degrees and sweeps 300 counter-clockwise to end at three o'clock, which leaves
    // the gap between 0 and 60 degrees for the arrow head.
    painter.drawArc(ring, 60 * 16, 300 * 16);
    QPainterPath head(at(box, 19.5, 4.5));
    head.lineTo(at(box, 19.5, 9));
    head.lineTo(at(box, 15, 9));
    painter.drawPath(head);
}

void BdGlyphs::store(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    // Awning, walls and door of a shop front.
    QPainterPath awning(at(box, 3, 9));
    awning.lineTo(at(box, 5, 4));
    awning.lineTo(at(box, 19, 4));
    awning.lineTo(at(box, 21, 9));
    awning.closeSubpath();
    painter.drawPath(awning);
    // Left open at the top, 3 units below the awning, so the two shapes read as separate.
    QPainterPath walls(at(box, 5, 12));
    walls.lineTo(at(box, 5, 20));
    walls.lineTo(at(box, 19, 20));
    walls.lineTo(at(box, 19, 12));
    painter.drawPath(walls);
    // Starts and ends on the floor line at y = 20, which closes the door at the bottom.
    QPainterPath door(at(box, 10, 20));
    door.lineTo(at(box, 10, 15));
    door.lineTo(at(box, 14, 15));
    door.lineTo(at(box, 14, 20));
    painter.drawPath(door);
}

void BdGlyphs::inventoryBox(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    // A lidded box with a handle slot.
    painter.drawRoundedRect(QRectF(at(box, 3, 4), at(box, 21, 8)), box.width() / 24.0,
                            box.width() / 24.0);
    // Open at the top, because the lower edge of the lid at y = 8 already closes it.
    QPainterPath body(at(box, 4.5, 8));
    body.lineTo(at(box, 4.5, 20));
    body.lineTo(at(box, 19.5, 20));
    body.lineTo(at(box, 19.5, 8));
    painter.drawPath(body);
    painter.drawLine(at(box, 10, 12), at(box, 14, 12));
}

void BdGlyphs::desktopOff(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    painter.drawRoundedRect(QRectF(at(box, 3, 4), at(box, 21, 16)), box.width() / 24.0,
                            box.width() / 24.0);
    painter.drawLine(at(box, 12, 16), at(box, 12, 20));
    painter.drawLine(at(box, 8, 20), at(box, 16, 20));
    // The bar is drawn over the finished screen and runs slightly past its left and right edges;
    // no gap is cut around it.
    painter.drawLine(at(box, 2.5, 2.5), at(box, 21.5, 21.5));
}

void BdGlyphs::flask(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    painter.drawLine(at(box, 8.5, 3), at(box, 15.5, 3));
    QPainterPath vessel(at(box, 10, 3));
    vessel.lineTo(at(box, 10, 9.5));
    vessel.lineTo(at(box, 4.6, 18.8));
    // The control point sits at the outer corner, so the curve rounds the foot of the flask; the
    // right side mirrors it.
    vessel.quadTo(at(box, 4, 21), at(box, 6.4, 21));
    vessel.lineTo(at(box, 17.6, 21));
    vessel.quadTo(at(box, 20, 21), at(box, 19.4, 18.8));
    vessel.lineTo(at(box, 14, 9.5));
    vessel.lineTo(at(box, 14, 3));
    painter.drawPath(vessel);
    // The surface of the liquid. At y = 15 the slanted left wall is at about x = 6.8, so a line
    // starting at 7.2 meets it under the stroke.
    painter.drawLine(at(box, 7.2, 15), at(box, 16.8, 15));
}

void BdGlyphs::officeBuilding(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    QPainterPath block(at(box, 3, 21));
    block.lineTo(at(box, 3, 3));
    block.lineTo(at(box, 14, 3));
    block.lineTo(at(box, 14, 21));
    // moveTo() starts a new outline within the same path without drawing a line to it. The lower
    // wing needs no left wall, since it shares the tower's at x = 14.
    block.moveTo(at(box, 14, 9));
    block.lineTo(at(box, 21, 9));
    block.lineTo(at(box, 21, 21));
    block.moveTo(at(box, 1.5, 21));
    block.lineTo(at(box, 22.5, 21));
    painter.drawPath(block);
    for (const double y : {7.0, 11.0, 15.0}) {
        painter.drawPoint(at(box, 7, y));
        painter.drawPoint(at(box, 10, y));
    }
    painter.drawPoint(at(box, 17.5, 13));
    painter.drawPoint(at(box, 17.5, 17));
}

void BdGlyphs::mailRead(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    // The envelope leaves its lower right corner to the check mark.
    QPainterPath envelope(at(box, 12, 19));
    // Goes clockwise from the bottom edge round to the right edge at y = 12.5. The path must stay
    // open, as closing it would draw a line across the gap.
    envelope.lineTo(at(box, 4, 19));
    envelope.quadTo(at(box, 2.5, 19), at(box, 2.5, 17.5));
    envelope.lineTo(at(box, 2.5, 6.5));
    envelope.quadTo(at(box, 2.5, 5), at(box, 4, 5));
    envelope.lineTo(at(box, 20, 5));
    envelope.quadTo(at(box, 21.5, 5), at(box, 21.5, 6.5));
    envelope.lineTo(at(box, 21.5, 12.5));
    painter.drawPath(envelope);
    QPainterPath flap(at(box, 3, 6));
    flap.lineTo(at(box, 12, 12.5));
    flap.lineTo(at(box, 21, 6));
    painter.drawPath(flap);
    QPainterPath mark(at(box, 14.5, 18.5));
    mark.lineTo(at(box, 17, 21));
    mark.lineTo(at(box, 21.5, 16.5));
    painter.drawPath(mark);
}

void BdGlyphs::cloudSync(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    painter.drawPath(cloudOutline(box));
    // Two small turning arrows inside the cloud.
    const QRectF turn(at(box, 9, 11), at(box, 15, 17));
    // The two arcs cover 20 to 160 and 200 to 340 degrees, leaving a gap of 40 degrees on each
    // side where the arrow strokes go.
    painter.drawArc(turn, 20 * 16, 140 * 16);
    painter.drawArc(turn, 200 * 16, 140 * 16);
    painter.drawLine(at(box, 14.8, 12.2), at(box, 15.2, 10.4));
    // The stroke above turned by half a turn around the centre (12, 14).
    painter.drawLine(at(box, 9.2, 15.8), at(box, 8.8, 17.6));
}

void BdGlyphs::upload(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    painter.drawLine(at(box, 12, 4), at(box, 12, 16));
    QPainterPath head(at(box, 7, 9));
    // The tip is the upper end of the shaft, so the two lines meet in one point.
    head.lineTo(at(box, 12, 4));
    head.lineTo(at(box, 17, 9));
    painter.drawPath(head);
    QPainterPath tray(at(box, 4, 16));
    tray.lineTo(at(box, 4, 20));
    tray.lineTo(at(box, 20, 20));
    tray.lineTo(at(box, 20, 16));
    painter.drawPath(tray);
}

void BdGlyphs::trash(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    painter.drawLine(at(box, 4, 6.5), at(box, 20, 6.5));
    QPainterPath handle(at(box, 9, 6.5));
    handle.lineTo(at(box, 9, 4));
    handle.lineTo(at(box, 15, 4));
    handle.lineTo(at(box, 15, 6.5));
    painter.drawPath(handle);
    // Narrows from 12 units at the rim to 10 at the bottom; the rim line at y = 6.5 closes the
    // top.
    QPainterPath can(at(box, 6, 6.5));
    can.lineTo(at(box, 7, 20));
    can.lineTo(at(box, 17, 20));
    can.lineTo(at(box, 18, 6.5));
    painter.drawPath(can);
    painter.drawLine(at(box, 10, 10), at(box, 10, 16.5));
    painter.drawLine(at(box, 14, 10), at(box, 14, 16.5));
}

void BdGlyphs::spinner(QPainter &painter, const QRectF &box, const QColor &color, double stroke,
                       double degrees)
{
    const GlyphStroke glyph(painter, color, stroke);
    // Pulled in by half the stroke so that the outer edge of the line stays inside the box.
    const QRectF arc = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Qt's angles grow counter-clockwise, so the minus sign makes growing degrees turn the arc
    // clockwise. At 90 it starts at six o'clock and runs through three and twelve to nine, leaving
    // the lower left quarter open.
    painter.drawArc(arc, -int(degrees * 16), 270 * 16);
}

void BdGlyphs::language(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    // A globe: its outline, one meridian and two parallels.
    painter.drawEllipse(span(box, 3, 3, 21, 21));
    // Shares its top and bottom points with the outline, as a meridian meets the poles.
    painter.drawEllipse(span(box, 8, 3, 16, 21));
    // At 3 units from the centre a circle of radius 9 is about 8.5 wide to each side, so 3.5 and
    // 20.5 end on the outline.
    painter.drawLine(at(box, 3.5, 9), at(box, 20.5, 9));
    painter.drawLine(at(box, 3.5, 15), at(box, 20.5, 15));
}

void BdGlyphs::pointOfSale(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    // A till: display on a stand, key body and cash drawer.
    painter.drawRoundedRect(span(box, 6, 2.5, 18, 7.5), 1, 1);
    painter.drawLine(at(box, 12, 7.5), at(box, 12, 10));
    painter.drawRoundedRect(span(box, 3.5, 10, 20.5, 17), 1.5, 1.5);
    painter.drawRect(span(box, 2.5, 17, 21.5, 21));
    // Three keys, halfway down the key body that spans y = 10 to 17.
    for (double x : {8.0, 12.0, 16.0})
        painter.drawPoint(at(box, x, 13.5));
}

void BdGlyphs::insights(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    // A rising line through four readings over its base line.
    const QPointF readings[] = {at(box, 3.5, 17), at(box, 9, 11), at(box, 13.5, 14.5),
                                at(box, 20.5, 6)};
    painter.drawPolyline(readings, 4);
    // The radius is 1 unit and the pen reaches 1 unit to either side of it, so each ring closes
    // into a solid dot 4 units across, although there is no fill.
    for (const QPointF &reading : readings)
        painter.drawEllipse(reading, box.width() / 24.0, box.width() / 24.0);
    painter.drawLine(at(box, 3, 21.5), at(box, 21, 21.5));
}

void BdGlyphs::wifi(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    wifiWaves(painter, box);
}

void BdGlyphs::wifiOff(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    wifiWaves(painter, box);
    painter.drawLine(at(box, 3, 3), at(box, 21, 21));
}

void BdGlyphs::premiumBadge(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    // A medal on two ribbon tails, a star in its middle.
    painter.drawEllipse(span(box, 5, 2, 19, 16));
    // Starts and ends near the medal's lower rim; the point at (12, 19.5) cuts the notch between
    // the two tails.
    QPainterPath tails(at(box, 8, 14.5));
    tails.lineTo(at(box, 7, 22));
    tails.lineTo(at(box, 12, 19.5));
    tails.lineTo(at(box, 17, 22));
    tails.lineTo(at(box, 16, 14.5));
    painter.drawPath(tails);
    // Five outer points alternate with five inner ones, clockwise from the top and mirrored about
    // x = 12. Moving a point on one side means moving its partner too.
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

void BdGlyphs::swipe(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    // A finger's touch with arrows to both sides.
    painter.drawEllipse(span(box, 9, 12, 15, 18));
    painter.drawLine(at(box, 3, 7), at(box, 21, 7));
    // The middle point of each arrow head is an end of the line above, so heads and shaft have to
    // move together.
    painter.drawPolyline(QPolygonF({at(box, 6, 4), at(box, 3, 7), at(box, 6, 10)}));
    painter.drawPolyline(QPolygonF({at(box, 18, 4), at(box, 21, 7), at(box, 18, 10)}));
}

// Draws in black on a transparent ground; tinted() can replace the colour later, since it keeps
// only the opacity. QIcon scales a pixmap down but not up, so a request beyond 96 device pixels
// gives a smaller pixmap than asked for.
QIcon BdGlyphs::icon(Glyph glyph)
{
    constexpr int side = 96;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    glyph(painter, QRectF(0, 0, side, side), QColor(Qt::black));
    // Painting must be over before the pixmap is handed to the icon; the painter would otherwise
    // still be active on it in the return line.
    painter.end();
    return QIcon(pixmap);
}

QPixmap BdGlyphs::tinted(const QIcon &icon, const QSize &size, qreal devicePixelRatio,
                         const QColor &color)
{
    QPixmap pixmap = icon.pixmap(size, devicePixelRatio);
    QPainter painter(&pixmap);
    // SourceIn keeps the opacity already in the pixmap and takes the colour from the fill, so soft
    // edges stay soft and empty areas stay empty.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The rectangle is in device pixels while the painter works in logical ones, so at a ratio of
    // 2 it is larger than the pixmap, and the surplus is clipped.
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

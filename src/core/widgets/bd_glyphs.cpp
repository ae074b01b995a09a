/*
 * Draws outline glyphs as vector strokes scaled to a target box. Each public drawing function sets
 * up the pen through a GlyphStroke, maps its grid points with at(), and leaves the painter as it
 * found it when the GlyphStroke goes out of scope. icon() runs one of these functions on a pixmap
 * to make a QIcon.
 */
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
    // In a box 48 wide starting at 10, x = 12 lands at 10 + 48 * 12 / 24 = 34. The axes scale
    // separately, so a box that is not square stretches the shape.
    return {box.left() + box.width() * x / 24.0, box.top() + box.height() * y / 24.0};
}

// The line weight of a glyph: 2 units of the grid.
double lineWidth(const QRectF &box)
{
    // A box 24 wide gets a line of 2, one of 96 a line of 8.
    return box.width() / 12.0;
}

// The painter set up for one outline glyph (antialiased, round caps and joins, no fill), and put
// back as it was once the glyph is drawn.
class GlyphStroke final
{
public:
    // The object must be a named local: a temporary would restore the painter before anything is
    // drawn.
    GlyphStroke(QPainter &painter, const QColor &color, double width)
        : m_painter(painter)
    {
        QPen pen(color, width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        // Saved before the first change, so that the restore() in the destructor undoes the hint,
        // the pen and the brush together.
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

void circle(QPainter &painter, const QRectF &box)
{
    // Centre 12,12 and radius 9, which leaves 3 units on each side for half of the line width.
    painter.drawEllipse(QRectF(at(box, 3, 3), at(box, 21, 21)));
}

} // namespace

void BdGlyphs::chevronDown(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    QPainterPath path(at(box, 7, 10));
    path.lineTo(at(box, 12, 15));
    path.lineTo(at(box, 17, 10));
    painter.drawPath(path);
}

void BdGlyphs::check(QPainter &painter, const QRectF &box, const QColor &color, double stroke)
{
    // The stroke is in the painter's units, not grid units, so it does not grow with the box.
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
    // A smaller tick than in check(), kept clear of the ring around it.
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
    // The round cap turns a single point into a dot as wide as the line.
    painter.drawPoint(at(box, 12, 16.5));
}

void BdGlyphs::infoCircle(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    circle(painter, box);
    painter.drawLine(at(box, 12, 11), at(box, 12, 16.5));
    // The dot sits above the bar here and below it in alertCircle().
    painter.drawPoint(at(box, 12, 7.5));
}

void BdGlyphs::chevronRight(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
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
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at 60 and sweeping 300 ends at 360, so the gap lies between 0 and 60 degrees.
    painter.drawArc(ring, 60 * 16, 300 * 16);
    // The corner of the head, at 19.5,9, lies just above the arc's end at 19,12.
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
    // Left open at the top, with a gap of 3 units below the awning.
    QPainterPath walls(at(box, 5, 12));
    walls.lineTo(at(box, 5, 20));
    walls.lineTo(at(box, 19, 20));
    walls.lineTo(at(box, 19, 12));
    painter.drawPath(walls);
    // The door starts and ends on the floor line at y = 20, so it needs no lower edge.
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
    // No top edge: the lower side of the lid, also at y = 8, closes the box.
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
    // The slash runs past the screen's corners, so it reads as struck out.
    painter.drawLine(at(box, 2.5, 2.5), at(box, 21.5, 21.5));
}

namespace {

// The three arcs and the dot of a wifi signal.
void wifiWaves(QPainter &painter, const QRectF &box)
{
    for (const double r : {9.0, 6.0, 3.0}) {
        // The rings share the centre 12,19; an arc from 45 to 135 degrees keeps the quarter that
        // faces up. The largest, with r = 9, peaks at y = 10.
        const QRectF ring(at(box, 12 - r, 19 - r), at(box, 12 + r, 19 + r));
        painter.drawArc(ring, 45 * 16, 90 * 16);
    }
    painter.drawPoint(at(box, 12, 18.5));
}

// A cloud outline over the lower two thirds of the box.
QPainterPath cloudOutline(const QRectF &box)
{
    // arcTo() takes whole degrees, not sixteenths, and a negative sweep runs clockwise. The path
    // goes up the left lobe, over the top and down the right lobe to its lowest point at y = 19;
    // arcTo() joins the lobes with straight lines, and closing the path draws the flat base.
    QPainterPath cloud(at(box, 7, 19));
    cloud.arcTo(QRectF(at(box, 2.5, 11), at(box, 10.5, 19)), 270, -180);
    cloud.arcTo(QRectF(at(box, 6, 5), at(box, 17, 16)), 160, -150);
    cloud.arcTo(QRectF(at(box, 14, 10), at(box, 21.5, 19)), 80, -170);
    cloud.closeSubpath();
    return cloud;
}

} // namespace

void BdGlyphs::wifi(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    wifiWaves(painter, box);
}

void BdGlyphs::wifiOff(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    wifiWaves(painter, box);
    // Drawn after the waves so that it crosses over them.
    painter.drawLine(at(box, 3, 3), at(box, 21, 21));
}

void BdGlyphs::cloudSync(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    painter.drawPath(cloudOutline(box));
    // Two small turning arrows inside the cloud.
    const QRectF turn(at(box, 9, 11), at(box, 15, 17));
    // The arcs cover 20 to 160 and 200 to 340 degrees, leaving a gap of 40 degrees at either side
    // for the arrow ticks.
    painter.drawArc(turn, 20 * 16, 140 * 16);
    painter.drawArc(turn, 200 * 16, 140 * 16);
    painter.drawLine(at(box, 14.8, 12.2), at(box, 15.2, 10.4));
    painter.drawLine(at(box, 9.2, 15.8), at(box, 8.8, 17.6));
}

void BdGlyphs::upload(QPainter &painter, const QRectF &box, const QColor &color)
{
    const GlyphStroke glyph(painter, color, lineWidth(box));
    painter.drawLine(at(box, 12, 4), at(box, 12, 16));
    // The head's tip is the upper end of the shaft, at 12,4.
    QPainterPath head(at(box, 7, 9));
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
    // The sides lean inwards, from 12 units wide under the lid to 10 at the bottom.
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
    // Moved in by half the stroke, since the pen is centred on the arc and would otherwise spill
    // over the box.
    const QRectF arc = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Negative because Qt's positive angles run counter-clockwise: 90 degrees becomes a start of
    // -1440, which is six o'clock. The sweep of 270 stays the same in each frame.
    painter.drawArc(arc, -int(degrees * 16), 270 * 16);
}

QIcon BdGlyphs::icon(Glyph glyph)
{
    constexpr int side = 96;
    QPixmap pixmap(side, side);
    // A new pixmap has undefined content, and the clear background gives the icon the alpha that a
    // tint relies on.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    glyph(painter, QRectF(0, 0, side, side), QColor(Qt::black));
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

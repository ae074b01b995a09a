#pragma once

#include <QtGlobal>

class QColor;
class QIcon;
class QPainter;
class QPixmap;
class QRectF;
class QSize;

// The kit's own small outlined glyphs, drawn to fit a square box.
namespace BdGlyphs {

void chevronDown(QPainter &painter, const QRectF &box, const QColor &color);
void check(QPainter &painter, const QRectF &box, const QColor &color, double stroke);
void checkCircle(QPainter &painter, const QRectF &box, const QColor &color);
void alertCircle(QPainter &painter, const QRectF &box, const QColor &color);
void infoCircle(QPainter &painter, const QRectF &box, const QColor &color);
void chevronRight(QPainter &painter, const QRectF &box, const QColor &color);
void refresh(QPainter &painter, const QRectF &box, const QColor &color);
void store(QPainter &painter, const QRectF &box, const QColor &color);
void inventoryBox(QPainter &painter, const QRectF &box, const QColor &color);
void desktopOff(QPainter &painter, const QRectF &box, const QColor &color);
void cloudSync(QPainter &painter, const QRectF &box, const QColor &color);
void upload(QPainter &painter, const QRectF &box, const QColor &color);
void trash(QPainter &painter, const QRectF &box, const QColor &color);
// The first-run screens' pictures and the tour's introduction.
void language(QPainter &painter, const QRectF &box, const QColor &color);
void pointOfSale(QPainter &painter, const QRectF &box, const QColor &color);
void insights(QPainter &painter, const QRectF &box, const QColor &color);
void wifi(QPainter &painter, const QRectF &box, const QColor &color);
void wifiOff(QPainter &painter, const QRectF &box, const QColor &color);
void premiumBadge(QPainter &painter, const QRectF &box, const QColor &color);
void swipe(QPainter &painter, const QRectF &box, const QColor &color);
// A laboratory flask with a liquid line.
void flask(QPainter &painter, const QRectF &box, const QColor &color);
// A tall office block with a lower wing.
void officeBuilding(QPainter &painter, const QRectF &box, const QColor &color);
// An envelope with a check mark: mail that has been read.
void mailRead(QPainter &painter, const QRectF &box, const QColor &color);
// A three-quarter arc turned by `degrees` clockwise: one frame of a busy spinner.
void spinner(QPainter &painter, const QRectF &box, const QColor &color, double stroke,
             double degrees);

using Glyph = void (*)(QPainter &, const QRectF &, const QColor &);

// The glyph as a monochrome icon, for widgets that take a QIcon and tint it.
[[nodiscard]] QIcon icon(Glyph glyph);
// A monochrome icon at the given size with every drawn pixel in `color`: icons follow the theme
// (on-surface, muted, primary) instead of the black they were drawn in.
[[nodiscard]] QPixmap tinted(const QIcon &icon, const QSize &size, qreal devicePixelRatio,
                             const QColor &color);

} // namespace BdGlyphs

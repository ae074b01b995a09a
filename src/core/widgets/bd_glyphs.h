#pragma once

class QColor;
class QIcon;
class QPainter;
class QRectF;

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
void wifi(QPainter &painter, const QRectF &box, const QColor &color);
void wifiOff(QPainter &painter, const QRectF &box, const QColor &color);
void cloudSync(QPainter &painter, const QRectF &box, const QColor &color);
void upload(QPainter &painter, const QRectF &box, const QColor &color);
void trash(QPainter &painter, const QRectF &box, const QColor &color);
// A three-quarter arc turned by `degrees` clockwise: one frame of a busy spinner.
void spinner(QPainter &painter, const QRectF &box, const QColor &color, double stroke,
             double degrees);

using Glyph = void (*)(QPainter &, const QRectF &, const QColor &);

// The glyph as a monochrome icon, for widgets that take a QIcon and tint it.
[[nodiscard]] QIcon icon(Glyph glyph);

} // namespace BdGlyphs

#pragma once

class QColor;
class QPainter;
class QRectF;

// The kit's own small outlined glyphs, drawn to fit a square box.
namespace BdGlyphs {

void chevronDown(QPainter &painter, const QRectF &box, const QColor &color);
void check(QPainter &painter, const QRectF &box, const QColor &color, double stroke);
void checkCircle(QPainter &painter, const QRectF &box, const QColor &color);
void alertCircle(QPainter &painter, const QRectF &box, const QColor &color);
void infoCircle(QPainter &painter, const QRectF &box, const QColor &color);

} // namespace BdGlyphs

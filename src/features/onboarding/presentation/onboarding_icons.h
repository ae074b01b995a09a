#pragma once

class QColor;
class QPainter;
class QRectF;

// The first-run screens' drawn glyphs, on the kit's 24-unit grid (BdGlyphs::Glyph shape).
namespace OnboardingIcons {

void language(QPainter &painter, const QRectF &box, const QColor &color);
void pointOfSale(QPainter &painter, const QRectF &box, const QColor &color);
void insights(QPainter &painter, const QRectF &box, const QColor &color);
void wifiOff(QPainter &painter, const QRectF &box, const QColor &color);
void premiumBadge(QPainter &painter, const QRectF &box, const QColor &color);
void flask(QPainter &painter, const QRectF &box, const QColor &color);
void swipe(QPainter &painter, const QRectF &box, const QColor &color);

} // namespace OnboardingIcons

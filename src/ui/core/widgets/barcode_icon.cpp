/*
 * Draws a barcode glyph from a fixed table of relative bar widths. The widget and the static icon
 * both go through one paint routine, which asks for the bars of a box and fills them, so the two
 * keep the same proportions at any size.
 */
#include "ui/core/widgets/barcode_icon.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr double widths[] = {2.4, 1.0, 1.0, 2.4, 1.0, 1.8, 1.0, 2.4};
constexpr double gap = 1.3;
// 13 units of bars and 7 gaps of 1.3.
constexpr double totalUnits = 22.1;

} // namespace

BarcodeIcon::BarcodeIcon(QWidget *parent)
    : QWidget(parent)
{
    setIconSize(defaultSize);
}

void BarcodeIcon::setIconSize(int side)
{
    setFixedSize(side, side);
}

void BarcodeIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QList<QRectF> BarcodeIcon::bars(const QRectF &box)
{
    const double left = box.left() + box.width() * 0.12;
    const double top = box.top() + box.height() * 0.10;
    const double height = box.height() * 0.80;
    // One unit is the middle 76% of the box shared over totalUnits. A box 24 wide starts at 2.88
    // with a unit of about 0.825, so the first bar is about 1.98 wide and the last ends at 21.12.
    const double unit = box.width() * 0.76 / totalUnits;
    QList<QRectF> out;
    double x = left;
    for (const double w : widths) {
        out.append(QRectF(x, top, w * unit, height));
        x += (w + gap) * unit;
    }
    return out;
}

void BarcodeIcon::paint(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const QRectF &bar : bars(box))
        painter.drawRoundedRect(bar, bar.width() / 2, bar.width() / 2);
    painter.restore();
}

QIcon BarcodeIcon::icon()
{
    constexpr int side = 96;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, side, side), Qt::black);
    // Painting has to end before the icon takes the pixmap.
    painter.end();
    return QIcon(pixmap);
}

void BarcodeIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_color);
}

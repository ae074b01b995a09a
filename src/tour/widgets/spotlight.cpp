/*
 * Renders a dimming layer with a hole for the target and caches it as an image, so an ordinary
 * repaint just draws that image. A new target builds a new painter value from the padded
 * rectangle; if it differs from the current one, the cached layer is dropped and the next paint
 * renders it afresh. A change of size or pixel ratio is caught at paint time. Presses, releases
 * and double clicks stop at the widget.
 */
#include "tour/widgets/spotlight.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

SpotlightPainter::SpotlightPainter(QRectF cutOut, QColor color, HighlightShape shape,
                                   double cornerRadius)
    : m_cutOut(cutOut)
    , m_color(color)
    , m_shape(shape)
    , m_cornerRadius(cornerRadius)
{}

QImage SpotlightPainter::render(QSize size, qreal devicePixelRatio) const
{
    // The image holds device pixels while the painter works in logical ones: 400 × 300 at ratio 2
    // gives 800 × 600 pixels, and the cut-out needs no scaling here.
    QImage layer(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatio);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), m_color);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    QPainterPath hole;
    switch (m_shape) {
    case HighlightShape::Rectangle:
        hole.addRect(m_cutOut);
        break;
    case HighlightShape::RoundedRectangle:
        hole.addRoundedRect(m_cutOut, m_cornerRadius, m_cornerRadius);
        break;
    case HighlightShape::Circle: {
        // The longer side sets the radius: a 100 × 40 cut-out gets radius 50, so the hole reaches
        // 30 past its top and bottom.
        const double radius = std::max(m_cutOut.width(), m_cutOut.height()) / 2;
        hole.addEllipse(m_cutOut.center(), radius, radius);
        break;
    }
    case HighlightShape::Pill: {
        const double radius = m_cutOut.height() / 2;
        hole.addRoundedRect(m_cutOut, radius, radius);
        break;
    }
    }
    painter.drawPath(hole);
    return layer;
}

// Shape and corner radius are not compared: a Spotlight sets them once, in its constructor, so two
// of its painters cannot differ there.
bool SpotlightPainter::shouldRepaint(const SpotlightPainter &old) const
{
    return m_cutOut != old.m_cutOut || m_color != old.m_color;
}

Spotlight::Spotlight(QRectF target, double padding, QColor overlayColor, HighlightShape shape,
                     double cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_padding(padding)
    , m_color(overlayColor)
    , m_shape(shape)
    , m_cornerRadius(cornerRadius)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    m_painter = SpotlightPainter(target.adjusted(-padding, -padding, padding, padding), m_color,
                                 m_shape, m_cornerRadius);
}

void Spotlight::setTarget(QRectF target)
{
    setPainter(SpotlightPainter(target.adjusted(-m_padding, -m_padding, m_padding, m_padding),
                                m_color, m_shape, m_cornerRadius));
}

void Spotlight::setPainter(const SpotlightPainter &next)
{
    if (!next.shouldRepaint(m_painter))
        return;
    m_painter = next;
    // A null layer makes paintEvent render again even though the size is unchanged.
    m_layer = QImage();
    update();
}

void Spotlight::paintEvent(QPaintEvent *)
{
    // The layer is drawn again only for a new cut-out, colour or size.
    const qreal ratio = devicePixelRatioF();
    if (m_layer.isNull() || m_layer.size() != size() * ratio)
        m_layer = m_painter.render(size(), ratio);
    QPainter painter(this);
    painter.drawImage(0, 0, m_layer);
}

void Spotlight::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void Spotlight::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void Spotlight::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

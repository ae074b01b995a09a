#pragma once

#include "tour/core/enums.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QWidget>

// Paints the dimmed screen with the target cut out: the overlay colour everywhere, then the
// cut-out drawn in the same colour with destination-out blending. The cut-out lightens the
// dimming rather than clearing it: an overlay of opacity a leaves a × (1 − a) over the target.
class SpotlightPainter final
{
public:
    SpotlightPainter() = default;
    SpotlightPainter(QRectF cutOut, QColor color, HighlightShape shape, double cornerRadius);

    // The layer for a screen of that logical size, premultiplied ARGB.
    [[nodiscard]] QImage render(QSize size, qreal devicePixelRatio = 1) const;
    [[nodiscard]] bool shouldRepaint(const SpotlightPainter &old) const;
    [[nodiscard]] QRectF cutOut() const { return m_cutOut; }

private:
    QRectF m_cutOut;
    QColor m_color;
    HighlightShape m_shape = HighlightShape::Rectangle;
    double m_cornerRadius = 0;
};

// Covers the screen, dims everything but the target and swallows every tap.
class Spotlight final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Spotlight)

public:
    Spotlight(QRectF target, double padding, QColor overlayColor, HighlightShape shape,
              double cornerRadius, QWidget *parent = nullptr);

    void setTarget(QRectF target);
    [[nodiscard]] const SpotlightPainter &painter() const { return m_painter; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setPainter(const SpotlightPainter &next);

    double m_padding;
    QColor m_color;
    HighlightShape m_shape;
    double m_cornerRadius;
    SpotlightPainter m_painter;
    QImage m_layer;
};

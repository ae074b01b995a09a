/*
 * Paints slices as arcs of a ring and keeps an optional widget in its middle. Each paint rebuilds
 * the ring and the arcs from the slices, the thickness and the current value of the entrance
 * animation, so setters only store their value and ask for a repaint. Showing the widget hands the
 * animation to its starter.
 */
#include "ui/core/widgets/bd_donut_chart.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_chart_frame.h"
#include "ui/core/widgets/bd_chart_geometry.h"

#include <QGridLayout>
#include <QHashFunctions>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>

// Hashes the same two fields that equality compares, so equal slices hash alike.
size_t qHash(const BdDonutSlice &slice, size_t seed)
{
    return qHashMulti(seed, slice.value, slice.color.rgba());
}

BdDonutChart::BdDonutChart(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QGridLayout(this))
    , m_entrance(BdChartFrame::entrance(this, entranceMs))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    setChartSize(defaultSize);
}

void BdDonutChart::setSlices(const QList<BdDonutSlice> &slices)
{
    if (slices == m_slices)
        return;
    m_slices = slices;
    update();
}

void BdDonutChart::setChartSize(int size)
{
    setFixedSize(size, size);
}

void BdDonutChart::setThickness(double thickness)
{
    m_thickness = thickness;
    update();
}

// The previous centre widget is deleted at once, so pointers to it must not be used afterwards.
// Null leaves the middle empty.
void BdDonutChart::setCenter(QWidget *center)
{
    delete m_center;
    m_center = center;
    if (center)
        m_layout->addWidget(center, 0, 0, Qt::AlignCenter);
}

double BdDonutChart::progress() const
{
    return m_entrance->currentValue().toDouble();
}

void BdDonutChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    BdChartFrame::startOnce(m_entrance);
}

void BdDonutChart::paintEvent(QPaintEvent *)
{
    using namespace BdChartGeometry;
    const double side = std::min(width(), height());
    const Ring ring = donutRing(side, m_thickness);
    if (ring.strokeWidth <= 0)
        return;
    QRectF circle(0, 0, ring.diameter, ring.diameter);
    circle.moveCenter(QRectF(rect()).center());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Every slice goes in, even one that will not be drawn, so that an arc's slice index also fits
    // m_slices below.
    QList<double> values;
    for (const BdDonutSlice &slice : m_slices)
        values.append(slice.value);
    const QList<DonutArc> arcs = donutArcs(values, progress());
    double total = 0;
    // Negative values count as zero: 3, -1 and 1 total 4. Only a total of zero leads to the plain
    // circle, which is drawn whole whatever the entrance progress.
    for (const double v : values)
        total += std::max(v, 0.0);
    if (total <= 0) {
        painter.setPen(
            QPen(withOpacity(AppTheme::current().colors.outline, 0.4), ring.strokeWidth));
        painter.drawEllipse(circle);
        return;
    }
    for (const DonutArc &arc : arcs) {
        // Qt counts degrees counter-clockwise; the geometry counts radians clockwise.
        const double start = -qRadiansToDegrees(arc.start);
        const double span = -qRadiansToDegrees(arc.span);
        QPainterPath path;
        path.arcMoveTo(circle, start);
        path.arcTo(circle, start, span);
        QPen pen(m_slices[arc.slice].color, ring.strokeWidth);
        pen.setCapStyle(arc.roundCaps ? Qt::RoundCap : Qt::FlatCap);
        painter.strokePath(path, pen);
    }
}

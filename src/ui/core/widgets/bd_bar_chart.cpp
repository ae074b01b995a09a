/*
 * Draws labelled amounts as bars that follow an entrance animation started when the widget is
 * shown. Painting takes the plot height, slots and scale from the shared chart helpers, then draws
 * the grid, the bars and the labels in that order. labelBoxes repeats the same slot and height
 * calculation without painting, so a change to the layout must be made in both.
 */
#include "ui/core/widgets/bd_bar_chart.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_chart_frame.h"
#include "ui/core/widgets/bd_chart_geometry.h"

#include <QHashFunctions>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

// A bar with rounded top corners and a square bottom.
QPainterPath topRounded(const QRectF &bar, double radius)
{
    // The radius may not pass half the width, where the two corners would cross, nor the height,
    // where the curve would start below the base. A bar 20 wide and 3 high with a radius of 6 gets
    // 3.
    const double r = std::min({radius, bar.width() / 2, bar.height()});
    QPainterPath path(bar.bottomLeft());
    path.lineTo(bar.left(), bar.top() + r);
    path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
    path.lineTo(bar.right() - r, bar.top());
    path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
    path.lineTo(bar.bottomRight());
    path.closeSubpath();
    return path;
}

} // namespace

size_t qHash(const BdBar &bar, size_t seed)
{
    // Covers the same fields as the equality operator, so equal bars hash alike.
    return qHashMulti(seed, bar.label, bar.value);
}

BdBarChart::BdBarChart(QWidget *parent)
    : QWidget(parent)
    , m_entrance(BdChartFrame::entrance(this, entranceMs))
{
    setFixedHeight(defaultHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BdBarChart::setBars(const QList<BdBar> &bars)
{
    // Equal data causes no repaint; the entrance is not restarted for new data either.
    if (bars == m_bars)
        return;
    m_bars = bars;
    update();
}

void BdBarChart::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void BdBarChart::setHighlightColor(const QColor &color)
{
    m_highlight = color;
    update();
}

void BdBarChart::setChartHeight(int height)
{
    setFixedHeight(height);
}

double BdBarChart::progress() const
{
    return m_entrance->currentValue().toDouble();
}

void BdBarChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    BdChartFrame::startOnce(m_entrance);
}

QList<QRectF> BdBarChart::labelBoxes() const
{
    const int n = int(m_bars.size());
    const std::optional<double> plot = BdChartFrame::plotHeightFor(n, width(), height());
    // No plot height means nothing to draw; paintEvent stops on the same condition.
    if (!plot)
        return {};
    QList<QString> labels;
    QList<double> centres;
    for (int i = 0; i < n; ++i) {
        labels.append(m_bars[i].label);
        centres.append(BdChartGeometry::barSlot(i, n, width()).centreX);
    }
    return BdChartFrame::labelBoxes(labels, centres, width(), *plot,
                                    BdChartGeometry::barLabelSpacing);
}

void BdBarChart::paintEvent(QPaintEvent *)
{
    using namespace BdChartGeometry;
    const double w = width();
    const int n = int(m_bars.size());
    const std::optional<double> plot = BdChartFrame::plotHeightFor(n, w, height());
    if (!plot)
        return;
    const double plotH = *plot;
    const AppTheme &theme = AppTheme::current();
    // Resolved at each paint, so an unset colour follows the current theme. An unset highlight
    // falls back to the bar colour, which may itself have been set.
    const QColor color = m_color.value_or(toColor(theme.colors.primary));
    const QColor highlight = m_highlight.value_or(color);
    const QColor stub = withOpacity(theme.colors.outline, 0.4);
    QList<double> values;
    QList<QString> labels;
    for (const BdBar &bar : m_bars) {
        values.append(bar.value);
        labels.append(bar.label);
    }
    const double max = scaleMax(values);
    const double t = progress();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    BdChartFrame::paintGrid(painter, w, plotH);
    QList<double> centres;
    for (int i = 0; i < n; ++i) {
        const BarSlot slot = barSlot(i, n, w);
        centres.append(slot.centreX);
        // y grows downwards, so the height is what remains below the value's y: with a plot of 120
        // and a y of 30 the bar is 90 high and stands on the base line.
        const double barH = plotH - valueY(m_bars[i].value, max, plotH, t);
        const double left = slot.centreX - slot.barWidth / 2;
        // The drawn height decides, not the value, so an amount too small to see gets a stub as
        // well.
        if (barH >= barMinHeight) {
            const QRectF bar(left, plotH - barH, slot.barWidth, barH);
            // The last bar takes the highlight, which includes the bar of a chart that has just
            // one.
            painter.fillPath(topRounded(bar, slot.cornerRadius), i == n - 1 ? highlight : color);
        } else {
            painter.fillRect(QRectF(left, plotH - barStubHeight, slot.barWidth, barStubHeight),
                             stub);
        }
    }
    BdChartFrame::paintLabels(painter, labels, centres, w, plotH, barLabelSpacing);
}

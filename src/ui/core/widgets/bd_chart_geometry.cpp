/*
 * Computes where labels, line points, curve controls, bars, tooltips and donut arcs stand. The
 * functions keep no state: each result follows from the arguments and the shared constants.
 * placeLabels combines labelStep, isLabelled and labelLeft, and tooltipRect reuses labelLeft to
 * stay inside the width. linePointX and tapIndex map in opposite directions over the same inset,
 * so they must change together.
 */
#include "ui/core/widgets/bd_chart_geometry.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace BdChartGeometry {

int labelStep(int count, double width, double spacing)
{
    if (count <= 1)
        return 1;
    // A width of 300 at spacing 40 fits 7 labels, so 30 items get step ceil(30 / 7) = 5. The lower
    // bound of 1 keeps the next division valid when the width is less than one spacing.
    const int fit = std::clamp(int(std::floor(width / spacing)), 1, count);
    return std::clamp(int(std::ceil(double(count) / fit)), 1, count);
}

bool isLabelled(int index, int count, int step)
{
    return index % std::max(step, 1) == 0 || index == count - 1;
}

double labelLeft(double centreX, double labelWidth, double chartWidth)
{
    const double left = centreX - labelWidth / 2;
    // The order matters: a label of 120 in a chart of 100 gives at most -20 from the inner min,
    // and the outer max lifts it to 0.
    return std::max(0.0, std::min(left, chartWidth - labelWidth));
}

QList<PlacedLabel> placeLabels(const QList<double> &widths, const QList<double> &centres,
                               double chartWidth, double spacing)
{
    const int count = int(std::min(widths.size(), centres.size()));
    const int step = labelStep(count, chartWidth, spacing);
    // The step keeps centres apart, not edges: two neighbours (the last item and the labelled one
    // just before it) or labels wider than the spacing would still be drawn over each other.
    const auto clearOf = [](const PlacedLabel &before, const PlacedLabel &next) {
        return next.left >= before.left + before.width + labelMinGap;
    };
    QList<PlacedLabel> placed;
    for (int i = 0; i < count; ++i) {
        if (!isLabelled(i, count, step))
            continue;
        const PlacedLabel label{i, labelLeft(centres[i], widths[i], chartWidth), widths[i]};
        if (i == count - 1) {
            // A loop, since a wide last label can reach over several placed ones. Other labels
            // give way to the one already placed instead.
            while (!placed.isEmpty() && !clearOf(placed.last(), label))
                placed.removeLast();
        } else if (!placed.isEmpty() && !clearOf(placed.last(), label)) {
            continue;
        }
        placed.append(label);
    }
    return placed;
}

double plotHeight(double chartHeight, double labelHeight)
{
    return std::clamp(chartHeight - (labelHeight + labelGap), 0.0, std::max(chartHeight, 0.0));
}

double scaleMax(const QList<double> &values)
{
    double max = 0;
    for (const double v : values)
        max = std::max(max, v);
    // The fallback keeps valueY from dividing by zero.
    return max > 0 ? max : 1.0;
}

double linePointX(int index, int count, double width)
{
    if (count <= 1)
        return width / 2;
    return lineInset + double(index) / (count - 1) * (width - 2 * lineInset);
}

double valueY(double value, double max, double plotHeight, double progress)
{
    // y grows downwards, so the bar height is subtracted: value 50 of max 100 in a plot of 80 at
    // progress 0.5 gives 80 - 20 = 60.
    return plotHeight - std::max(value, 0.0) / max * plotHeight * progress;
}

double dotRadius(int count)
{
    return count < 21 ? 3.0 : 2.0;
}

QList<CubicSegment> smoothSegments(const QList<QPointF> &points, double plotHeight)
{
    QList<CubicSegment> segments;
    const qsizetype n = points.size();
    if (n < 2)
        return segments;
    if (n == 2) {
        segments.append({points[0], points[1], points[1]});
        return segments;
    }
    constexpr double tension = 0.16;
    const auto keepInPlot = [plotHeight](QPointF p) {
        p.setY(std::clamp(p.y(), 0.0, plotHeight));
        return p;
    };
    // Each control point follows the line between the neighbours of its end; at the first and last
    // point the missing neighbour is replaced by the point itself. Clamping the controls' y is
    // enough to hold the curve in the plot when the points lie in it, as a cubic Bézier stays
    // within the hull of its points.
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF before = points[std::max<qsizetype>(i - 1, 0)];
        const QPointF from = points[i];
        const QPointF to = points[i + 1];
        const QPointF after = points[std::min<qsizetype>(i + 2, n - 1)];
        segments.append({keepInPlot(from + tension * (to - before)),
                         keepInPlot(to - tension * (after - from)), to});
    }
    return segments;
}

int tapIndex(double x, int count, double width)
{
    if (count <= 0)
        return -1;
    if (count == 1)
        return 0;
    // A width of 16 or less leaves no room between the insets, and 1.0 avoids a zero or negative
    // divisor. With width 216 and 5 points, a tap at 70 gives 62 / 200 * 4 = 1.24, so index 1.
    const double span = width > 2 * lineInset ? width - 2 * lineInset : 1.0;
    const int index = int(std::lround((x - lineInset) / span * (count - 1)));
    return std::clamp(index, 0, count - 1);
}

QRectF tooltipRect(QPointF point, QSizeF textSize, double chartWidth)
{
    constexpr double padX = 8;
    constexpr double padY = 4;
    constexpr double space = 10;
    const QSizeF box(textSize.width() + 2 * padX, textSize.height() + 2 * padY);
    const double left = labelLeft(point.x(), box.width(), chartWidth);
    double top = point.y() - space - box.height();
    // A point at y 20 with text 14 high has a box of 22 and a top of -12, so the box moves below,
    // to 30.
    if (top < 0)
        top = point.y() + space;
    return {QPointF(left, top), box};
}

BarSlot barSlot(int index, int count, double width)
{
    const double slot = width / std::max(count, 1);
    // Ten bars in 300 get slots of 30, bars 16.5 wide and corners of 4.
    const double barWidth = std::clamp(slot * 0.55, 3.0, 28.0);
    return {slot * (index + 0.5), barWidth, std::min(barWidth / 2, 4.0)};
}

Ring donutRing(double shorterSide, double thickness)
{
    // Also keeps the clamp below valid, as its upper bound would fall under 1.
    if (shorterSide < 2)
        return {};
    const double stroke = std::clamp(thickness, 1.0, shorterSide / 2);
    // The diameter is that of the stroke's centre line, so the outer edge meets the box: side 100
    // with thickness 20 gives 80.
    return {stroke, shorterSide - stroke};
}

QList<DonutArc> donutArcs(const QList<double> &values, double progress)
{
    QList<DonutArc> arcs;
    double total = 0;
    int drawn = 0;
    for (const double v : values) {
        if (v > 0) {
            total += v;
            ++drawn;
        }
    }
    if (total <= 0)
        return arcs;
    constexpr double fullTurn = 2 * M_PI;
    double start = -M_PI / 2;
    for (int i = 0; i < values.size(); ++i) {
        const double value = values[i];
        if (value <= 0)
            continue;
        const double angle = value / total * fullTurn;
        DonutArc arc{i, start, angle * progress, true};
        // A lone slice keeps its full turn and round caps. With more, half a gap comes off each
        // side, and a slice no wider than the gap is left out.
        if (drawn > 1) {
            arc.start = start + donutGap / 2;
            arc.span = angle * progress - donutGap;
            arc.roundCaps = false;
        }
        arc.span = std::min(arc.span, fullTurn);
        if (arc.span > 0)
            arcs.append(arc);
        // Advances by the full angle, not the animated one, so slices grow from their final starts
        // and skipped slivers keep their place.
        start += angle;
    }
    return arcs;
}

} // namespace BdChartGeometry

#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The layout rules of the kit's charts, apart from painting so that they can be checked alone.
// Lengths are logical pixels; angles are radians, clockwise from the positive x axis (screen
// coordinates, y down).
namespace BdChartGeometry {

inline constexpr double lineLabelSpacing = 40;
inline constexpr double barLabelSpacing = 36;
inline constexpr double labelGap = 6;    // between the plot bottom and the labels
inline constexpr double lineInset = 8;   // first and last points from the edges
inline constexpr double donutGap = 0.04; // between two drawn slices
inline constexpr double labelMinGap = 4; // between two drawn labels

// Every `step`-th item gets its label, so that labels stand at least `spacing` apart.
[[nodiscard]] int labelStep(int count, double width, double spacing);
// Item j is labelled when j is a multiple of the step; the last item always is.
[[nodiscard]] bool isLabelled(int index, int count, int step);
// Left edge of a label centred under x, moved as little as needed to stay inside the chart;
// a label wider than the chart starts at its left edge.
[[nodiscard]] double labelLeft(double centreX, double labelWidth, double chartWidth);

struct PlacedLabel
{
    int index = 0; // the item it names
    double left = 0;
    double width = 0;
    bool operator==(const PlacedLabel &) const = default;
};
// The labels drawn, left to right: those of the thinning rule, each placed by labelLeft, less any
// that would come closer than labelMinGap to the one before it. The last item's label always
// stays; the ones before it give way to it.
[[nodiscard]] QList<PlacedLabel> placeLabels(const QList<double> &widths,
                                             const QList<double> &centres, double chartWidth,
                                             double spacing);

// Chart height less the labels' row, within 0 .. chart height.
[[nodiscard]] double plotHeight(double chartHeight, double labelHeight);
// The largest value, or 1 when none is positive.
[[nodiscard]] double scaleMax(const QList<double> &values);

[[nodiscard]] double linePointX(int index, int count, double width);
// Height above the plot bottom grows with the animation; negative values count as 0.
[[nodiscard]] double valueY(double value, double max, double plotHeight, double progress);
[[nodiscard]] double dotRadius(int count);

// One cubic segment of the smoothed line, ending at `end`.
struct CubicSegment
{
    QPointF control1;
    QPointF control2;
    QPointF end;
    bool operator==(const CubicSegment &) const = default;
};
// Segments from the first point onwards: straight (controls on the ends) for two points,
// smoothed and kept inside the plot height for more; none for fewer than two.
[[nodiscard]] QList<CubicSegment> smoothSegments(const QList<QPointF> &points, double plotHeight);

// Index of the point nearest a tap at x, or -1 without points.
[[nodiscard]] int tapIndex(double x, int count, double width);

// The selected point's tooltip box: centred 10 above the point, inside the width, and 10 below
// the point when there is no room above.
[[nodiscard]] QRectF tooltipRect(QPointF point, QSizeF textSize, double chartWidth);

struct BarSlot
{
    double centreX = 0;
    double barWidth = 0;
    double cornerRadius = 0;
    bool operator==(const BarSlot &) const = default;
};
[[nodiscard]] BarSlot barSlot(int index, int count, double width);
// Bars lower than this are drawn as a stub.
inline constexpr double barMinHeight = 1;
inline constexpr double barStubHeight = 2;

struct Ring
{
    double strokeWidth = 0;
    double diameter = 0;
    bool operator==(const Ring &) const = default;
};
// The ring of a donut in a box with the given shorter side; none (stroke 0) under 2 px.
[[nodiscard]] Ring donutRing(double shorterSide, double thickness);

struct DonutArc
{
    int slice = 0; // index into the slices given
    double start = 0;
    double span = 0;
    bool roundCaps = false;
    bool operator==(const DonutArc &) const = default;
};
// Arcs of the positive slices, clockwise from the top; empty when no value is positive (the
// caller draws the empty ring).
[[nodiscard]] QList<DonutArc> donutArcs(const QList<double> &values, double progress);

} // namespace BdChartGeometry

#include "ui/core/widgets/bd_chart_geometry.h"

#include <QtMath>

#include <gtest/gtest.h>

using namespace BdChartGeometry;

namespace {

QList<int> labelledIndexes(int count, double width, double spacing)
{
    const int step = labelStep(count, width, spacing);
    QList<int> out;
    for (int j = 0; j < count; ++j) {
        if (isLabelled(j, count, step))
            out.append(j);
    }
    return out;
}

} // namespace

TEST(BdChartGeometryTest, LabelsThinToTheirMinimumSpacing)
{
    const struct
    {
        const char *name;
        int count;
        double width;
        double spacing;
        int step;
    } cases[] = {
        {"30 points on 320: 8 fit", 30, 320, lineLabelSpacing, 4},
        {"24 hourly bars on 360: 10 fit", 24, 360, barLabelSpacing, 3},
        {"one item", 1, 10, lineLabelSpacing, 1},
        {"all fit", 5, 400, lineLabelSpacing, 1},
        {"narrower than one spacing still labels", 6, 20, lineLabelSpacing, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labelStep(c.count, c.width, c.spacing), c.step);
    }
    EXPECT_EQ(labelledIndexes(30, 320, lineLabelSpacing),
              (QList<int>{0, 4, 8, 12, 16, 20, 24, 28, 29}));
    EXPECT_EQ(labelledIndexes(6, 20, lineLabelSpacing), (QList<int>{0, 5}));
}

TEST(BdChartGeometryTest, LabelsStayInsideTheChart)
{
    EXPECT_DOUBLE_EQ(labelLeft(100, 30, 320), 85);
    EXPECT_DOUBLE_EQ(labelLeft(8, 30, 320), 0);
    EXPECT_DOUBLE_EQ(labelLeft(315, 30, 320), 290);
    EXPECT_DOUBLE_EQ(labelLeft(50, 400, 320), 0); // wider than the chart: from its left edge
}

// Labels of the thinning rule that would stand over each other are left out, so that every two
// drawn stand labelMinGap apart; the last item's label always stays and the ones before it give
// way to it.
TEST(BdChartGeometryTest, PlacedLabelsNeverStandOverEachOther)
{
    const auto indexes = [](const QList<PlacedLabel> &placed) {
        QList<int> out;
        for (const PlacedLabel &label : placed)
            out << label.index;
        return out;
    };
    const auto centres = [](int count, double width) {
        QList<double> out;
        for (int j = 0; j < count; ++j)
            out << linePointX(j, count, width);
        return out;
    };
    const struct
    {
        const char *name;
        int count;
        double width;
        double labelWidth;
        QList<int> shown;
    } cases[] = {
        // Points 10.7 apart: 28 stands right before the last and gives way.
        {"30 days on a phone", 30, 326, 25, {0, 4, 8, 12, 16, 20, 24, 29}},
        {"30 days with room", 30, 1200, 25, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                             10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                             20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
        // Labels wider than the spacing: every other one of the step goes.
        {"wide labels", 7, 320, 60, {0, 2, 4, 6}},
        {"one label wider than the chart", 1, 40, 60, {0}},
        {"two that cannot both stand: the last wins", 2, 40, 30, {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<PlacedLabel> placed =
            placeLabels(QList<double>(c.count, c.labelWidth), centres(c.count, c.width), c.width,
                        lineLabelSpacing);
        EXPECT_EQ(indexes(placed), c.shown);
        for (qsizetype i = 1; i < placed.size(); ++i)
            EXPECT_GE(placed[i].left, placed[i - 1].left + placed[i - 1].width + labelMinGap);
    }
}

TEST(BdChartGeometryTest, PlotAndScale)
{
    EXPECT_DOUBLE_EQ(plotHeight(160, 10), 144);
    EXPECT_DOUBLE_EQ(plotHeight(12, 10), 0);
    EXPECT_DOUBLE_EQ(scaleMax({3, 9, 1}), 9);
    EXPECT_DOUBLE_EQ(scaleMax({0, 0}), 1);
    EXPECT_DOUBLE_EQ(scaleMax({-5, -1}), 1);
    EXPECT_DOUBLE_EQ(valueY(-20, 10, 144, 1), 144); // negative counts as zero
    EXPECT_DOUBLE_EQ(valueY(5, 10, 144, 1), 72);
    EXPECT_DOUBLE_EQ(valueY(10, 10, 144, 0.5), 72); // grows with the entrance
}

TEST(BdChartGeometryTest, LinePointsAndDots)
{
    EXPECT_DOUBLE_EQ(linePointX(0, 1, 320), 160); // a single point stands in the middle
    EXPECT_DOUBLE_EQ(linePointX(0, 5, 320), 8);
    EXPECT_DOUBLE_EQ(linePointX(4, 5, 320), 312);
    EXPECT_DOUBLE_EQ(linePointX(2, 5, 320), 160);
    EXPECT_DOUBLE_EQ(dotRadius(20), 3);
    EXPECT_DOUBLE_EQ(dotRadius(21), 2);
    EXPECT_DOUBLE_EQ(dotRadius(30), 2);
}

TEST(BdChartGeometryTest, SmoothingStaysInsideThePlot)
{
    EXPECT_TRUE(smoothSegments({QPointF(160, 10)}, 144).isEmpty()); // one point: no line
    const QList<CubicSegment> straight = smoothSegments({{8, 100}, {312, 20}}, 144);
    ASSERT_EQ(straight.size(), 1);
    EXPECT_EQ(straight[0], (CubicSegment{{8, 100}, {312, 20}, {312, 20}}));

    const QList<QPointF> points = {{0, 144}, {100, 0}, {200, 144}, {300, 0}};
    const QList<CubicSegment> curve = smoothSegments(points, 144);
    ASSERT_EQ(curve.size(), 3);
    // First control of segment 0: p0 + 0.16 (p1 - p0), the missing neighbour being p0 itself.
    EXPECT_DOUBLE_EQ(curve[0].control1.x(), 16);
    EXPECT_DOUBLE_EQ(curve[0].control1.y(), 144 - 0.16 * 144);
    // Second control of segment 1: p2 - 0.16 (p3 - p1) = (168, 144); y stays at the bottom.
    EXPECT_DOUBLE_EQ(curve[1].control2.x(), 168);
    EXPECT_DOUBLE_EQ(curve[1].control2.y(), 144);
    for (const CubicSegment &s : curve) {
        for (const QPointF &c : {s.control1, s.control2}) {
            EXPECT_GE(c.y(), 0);
            EXPECT_LE(c.y(), 144);
        }
    }
    // A series of zeros runs along the plot bottom.
    for (const CubicSegment &s : smoothSegments({{8, 144}, {160, 144}, {312, 144}}, 144)) {
        EXPECT_DOUBLE_EQ(s.control1.y(), 144);
        EXPECT_DOUBLE_EQ(s.control2.y(), 144);
    }
}

TEST(BdChartGeometryTest, TapPicksTheNearestPoint)
{
    const struct
    {
        const char *name;
        double x;
        int count;
        double width;
        int index;
    } cases[] = {
        {"no points", 50, 0, 320, -1},
        {"one point", 5, 1, 320, 0},
        {"first", 8, 5, 320, 0},
        {"rounds to nearest", 90, 5, 320, 1},  // (82 / 304) * 4 = 1.08
        {"on a point", 84, 5, 320, 1},         // exactly 1.0
        {"half way rounds up", 46, 5, 320, 1}, // exactly 0.5
        {"left of the chart", -40, 5, 320, 0},
        {"right of the chart", 900, 5, 320, 4},
        {"width of 16 counts as 1", 9, 3, 16, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tapIndex(c.x, c.count, c.width), c.index);
    }
}

TEST(BdChartGeometryTest, TooltipSitsAboveOrBelowInsideTheWidth)
{
    const QSizeF text(40, 14);
    EXPECT_EQ(tooltipRect({160, 80}, text, 320), QRectF(132, 48, 56, 22));
    EXPECT_EQ(tooltipRect({160, 20}, text, 320), QRectF(132, 30, 56, 22)); // no room above
    EXPECT_EQ(tooltipRect({315, 80}, text, 320).left(), 264);              // kept inside
    EXPECT_EQ(tooltipRect({2, 80}, text, 320).left(), 0);
}

TEST(BdChartGeometryTest, BarSlotsWidthsAndCorners)
{
    const BarSlot hourly = barSlot(0, 24, 360);
    EXPECT_DOUBLE_EQ(hourly.centreX, 7.5);
    EXPECT_DOUBLE_EQ(hourly.barWidth, 8.25);
    EXPECT_DOUBLE_EQ(hourly.cornerRadius, 4);
    EXPECT_DOUBLE_EQ(barSlot(23, 24, 360).centreX, 352.5);
    EXPECT_DOUBLE_EQ(barSlot(0, 2, 360).barWidth, 28);  // at most 28
    EXPECT_DOUBLE_EQ(barSlot(0, 200, 360).barWidth, 3); // at least 3
    EXPECT_DOUBLE_EQ(barSlot(0, 200, 360).cornerRadius, 1.5);
}

TEST(BdChartGeometryTest, DonutRingAndArcs)
{
    EXPECT_EQ(donutRing(128, 20), (Ring{20, 108}));
    EXPECT_EQ(donutRing(30, 20), (Ring{15, 15})); // at most half the side
    EXPECT_EQ(donutRing(128, 0), (Ring{1, 127})); // at least 1
    EXPECT_EQ(donutRing(1.5, 20), Ring{});        // too small to draw

    // One positive slice among zeros: a full ring with round ends, no gaps.
    const QList<DonutArc> single = donutArcs({0, 50, 0}, 1);
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].slice, 1);
    EXPECT_DOUBLE_EQ(single[0].start, -M_PI / 2);
    EXPECT_DOUBLE_EQ(single[0].span, 2 * M_PI);
    EXPECT_TRUE(single[0].roundCaps);

    EXPECT_TRUE(donutArcs({0, 0}, 1).isEmpty());  // the caller draws the grey ring
    EXPECT_TRUE(donutArcs({-3, 0}, 1).isEmpty()); // negatives count as zero

    // Two slices, 1:3, with a 0.04 rad gap split around each boundary; negatives are skipped.
    const QList<DonutArc> two = donutArcs({25, -10, 75}, 1);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].slice, 0);
    EXPECT_EQ(two[1].slice, 2);
    EXPECT_DOUBLE_EQ(two[0].start, -M_PI / 2 + 0.02);
    EXPECT_DOUBLE_EQ(two[0].span, M_PI / 2 - 0.04);
    EXPECT_DOUBLE_EQ(two[1].start, 0.02);
    EXPECT_DOUBLE_EQ(two[1].span, 1.5 * M_PI - 0.04);
    EXPECT_FALSE(two[0].roundCaps);

    // Early in the entrance a slice's span may not cover its gap: it is skipped.
    const QList<DonutArc> early = donutArcs({25, 75}, 0.02);
    ASSERT_EQ(early.size(), 1);
    EXPECT_EQ(early[0].slice, 1);
}

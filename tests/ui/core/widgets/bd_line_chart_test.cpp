/*
 * Checks how taps on a line chart select a point, clear the selection and behave with one point or
 * none. The selection is kept as an index, apart from the points, so new data can leave it
 * pointing past the end.
 */
#include "ui/core/widgets/bd_line_chart.h"

#include "ui/core/theme/app_theme.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(BdLineChartTest, TapSelectsTheNearestPointAndTheSameTapClears)
{
    AppTheme::light().apply();
    BdLineChart chart;
    chart.resize(320, chart.height());
    chart.setPoints(
        {{QStringLiteral("Sen"), 10}, {QStringLiteral("Sel"), 20}, {QStringLiteral("Rab"), 5}});
    chart.show();

    // On a chart 320 wide, x 300 is nearest to the last of three points and x 170 to the middle
    // one.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(300, 80));
    EXPECT_EQ(chart.selectedIndex(), 2);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(170, 80));
    EXPECT_EQ(chart.selectedIndex(), 1);
    // Another spot, but still nearest to the middle point, so it counts as the same tap and clears
    // the selection.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(150, 20));
    EXPECT_EQ(chart.selectedIndex(), std::nullopt);

    // New data keeps the selection, drawn only while the point exists.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(300, 80));
    chart.setPoints({{QStringLiteral("Sen"), 1}});
    EXPECT_EQ(chart.selectedIndex(), 2);
    chart.grab(); // paints without the missing point
}

TEST(BdLineChartTest, SinglePointIsSelectedByAnyTap)
{
    AppTheme::light().apply();
    BdLineChart chart;
    chart.resize(320, chart.height());
    chart.setPoints({{QStringLiteral("Hari ini"), 125000}});
    chart.show();
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(chart.selectedIndex(), 0);

    BdLineChart empty;
    empty.resize(320, empty.height());
    empty.show();
    QTest::mouseClick(&empty, Qt::LeftButton, {}, QPoint(5, 5));
    // Without points there is nothing nearest, so the tap must leave the selection empty.
    EXPECT_EQ(empty.selectedIndex(), std::nullopt);
}

/*
 * Checks a row of segments that reports the tapped value and leaves the choice to the caller.
 * Widths depend on the room given: equal shares in a bounded layout, label widths at the control's
 * own size hint. Clicks are aimed through segmentRect, so the control needs its segments and size
 * first.
 */
#include "ui/core/widgets/bd_segmented.h"

#include "ui/core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QList<BdSegment> costMethods()
{
    return {{QStringLiteral("none"), QStringLiteral("Tidak")},
            {QStringLiteral("average"), QStringLiteral("Rata2")},
            {QStringLiteral("last"), QStringLiteral("Terakhir sekali")}};
}

} // namespace

TEST(BdSegmentedTest, TapReportsTheSegmentAlsoWhenChosen)
{
    AppTheme::light().apply();
    QVariantList reported;
    BdSegmented control;
    control.setSegments(costMethods());
    control.setValue(QStringLiteral("average"));
    control.setOnChanged([&reported](const QVariant &value) { reported.append(value); });
    control.resize(360, 40);
    control.show();
    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(1).center());
    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(2).center());
    EXPECT_EQ(reported, (QVariantList{QStringLiteral("average"), QStringLiteral("last")}));
    EXPECT_EQ(control.chosenIndex(), 1); // until the caller sets the new value

    control.setEnabled(false);
    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(0).center());
    // Still two: the disabled control reported nothing.
    EXPECT_EQ(reported.size(), 2);
}

TEST(BdSegmentedTest, SharesABoundedWidthEquallyAndShrinksToLabelsWhenUnbounded)
{
    AppTheme::light().apply();
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *control = new BdSegmented(&row);
    control->setSegments(costMethods());
    layout->addWidget(control);
    row.resize(600, 40);
    row.show();
    EXPECT_EQ(control->height(), 40);
    EXPECT_EQ(control->width(), 600);
    const int first = control->segmentRect(0).width();
    // 600 over three segments is 200 each; one pixel of slack allows for rounding at other widths.
    EXPECT_NEAR(control->segmentRect(1).width(), first, 1);
    EXPECT_NEAR(control->segmentRect(2).width(), first, 1);

    // At its own width (a scrolling row) each segment is as wide as its label.
    control->setParent(nullptr);
    // Taken out of the row, the control is no longer sized by the layout and must be given its
    // size by hand.
    control->resize(control->sizeHint());
    EXPECT_LT(control->segmentRect(0).width(), control->segmentRect(2).width());
    EXPECT_LT(control->sizeHint().width(), 600);
    // Without a parent it is no longer deleted with the row, so the test has to do it.
    delete control;
}

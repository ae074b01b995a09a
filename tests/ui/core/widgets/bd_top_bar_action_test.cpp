/*
 * Checks a top bar button that is enabled only while it has a press handler and is not busy, that
 * shows a badge for a positive count, and that shortens a long label.
 */
#include "ui/core/widgets/bd_top_bar_action.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_glyphs.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(BdTopBarActionTest, BadgeShowsAPositiveCountUnlessBusy)
{
    // The count 3 appears twice so that only the busy flag differs between those cases.
    const struct
    {
        int count;
        bool busy;
        bool shown;
    } cases[] = {{0, false, false}, {3, false, true}, {3, true, false}, {-1, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(BdTopBarAction::showsBadge(c.count, c.busy), c.shown);
    }
}

TEST(BdTopBarActionTest, BusyOrWithoutHandlerIsDisabled)
{
    AppTheme::light().apply();
    BdTopBarAction action(BdGlyphs::icon(BdGlyphs::refresh),
                          QStringLiteral("Sinkronkan sekarang juga ke server cloud cabang"));
    EXPECT_FALSE(action.isEnabled());
    int presses = 0;
    action.setOnPressed([&presses] { ++presses; });
    action.setBadgeCount(4);
    action.show();
    EXPECT_TRUE(action.showsBadge());
    QTest::mouseClick(&action, Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    // Busy overrides the handler and the count of 4, both still set, so the next click must leave
    // `presses` at 1.
    action.setBusy(true);
    EXPECT_FALSE(action.isEnabled());
    EXPECT_FALSE(action.showsBadge());
    QTest::mouseClick(&action, Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    // The cut label ends in the ellipsis character, and the measured width includes it.
    EXPECT_TRUE(action.shownLabel().endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(AppTheme::current().text.labelLarge.font())
                  .horizontalAdvance(action.shownLabel()),
              BdTopBarAction::maxLabelWidth);
}

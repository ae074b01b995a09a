/*
 * Checks the loading animation through its pure opacity function and the start and stop of its
 * timing, and does the same for the skeleton placeholder, which must hold still under reduced
 * motion.
 */
#include "ui/core/widgets/bd_loading.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_skeleton.h"

#include <gtest/gtest.h>

TEST(BdLoadingTest, BrightestSquareTravelsClockwise)
{
    // At each quarter the brightest square is the next one clockwise: 0, 1, 3, 2.
    const struct
    {
        double t;
        int brightest;
    } quarters[] = {{0, 0}, {0.25, 1}, {0.5, 3}, {0.75, 2}};
    for (const auto &q : quarters) {
        SCOPED_TRACE(q.t);
        // The squares are numbered row by row, which is why the clockwise order is 0, 1, 3, 2.
        EXPECT_DOUBLE_EQ(BdLoading::squareOpacity(q.brightest, q.t), 1.0);
    }
    EXPECT_DOUBLE_EQ(BdLoading::squareOpacity(0, 0.5), 0.25); // the opposite square
    EXPECT_DOUBLE_EQ(BdLoading::squareOpacity(1, 0), 0.625);  // a quarter away
    // Samples the whole cycle, as the quarters above would miss an overshoot between them.
    for (double t = 0; t <= 1; t += 0.05) {
        for (int square = 0; square < 4; ++square) {
            EXPECT_GE(BdLoading::squareOpacity(square, t), 0.25);
            EXPECT_LE(BdLoading::squareOpacity(square, t), 1.0);
        }
    }
}

TEST(BdLoadingTest, SizesAndAnimatesWhileShown)
{
    AppTheme::light().apply();
    BdLoading standard;
    EXPECT_EQ(standard.size(), QSize(34, 34));
    BdLoading overlay(12, 5);
    // Two squares of 12 and a gap of 5 make 29 on each side.
    EXPECT_EQ(overlay.size(), QSize(29, 29));
    EXPECT_FALSE(standard.isAnimating());
    standard.show();
    EXPECT_TRUE(standard.isAnimating());
    standard.hide();
    EXPECT_FALSE(standard.isAnimating());
}

TEST(BdSkeletonTest, PulsesUnlessMotionIsReduced)
{
    AppTheme::light().apply();
    BdSkeleton box(BdSkeleton::unbounded, 16);
    box.show();
    EXPECT_TRUE(box.isAnimating());
    EXPECT_GE(box.opacity(), BdSkeleton::dimOpacity);
    EXPECT_LE(box.opacity(), BdSkeleton::brightOpacity);

    BdMotion::setReduced(true);
    BdSkeleton still(120, 16);
    still.show();
    EXPECT_FALSE(still.isAnimating());
    EXPECT_DOUBLE_EQ(still.opacity(), BdSkeleton::stillOpacity);
    // The setting is static and outlives this test, so it is switched back for the tests that
    // follow.
    BdMotion::setReduced(false);
}

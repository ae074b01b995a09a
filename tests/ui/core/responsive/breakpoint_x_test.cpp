/*
 * Pins two inclusive limits: tablet from 600 on the shorter side in either orientation, expanded
 * from 1024 in width.
 */
#include "ui/core/responsive/breakpoint_x.h"

#include <gtest/gtest.h>

TEST(BreakpointXTest, TabletByShortestSideExpandedByWidth)
{
    EXPECT_TRUE(BreakpointX::isTablet(QSize(600, 1024)));
    EXPECT_TRUE(BreakpointX::isTablet(QSize(1024, 600)));
    EXPECT_FALSE(BreakpointX::isTablet(QSize(599, 1024)));
    EXPECT_FALSE(BreakpointX::isExpanded(QSize(1023, 800)));
    EXPECT_TRUE(BreakpointX::isExpanded(QSize(1024, 800)));
}

#include "ui/core/theme/page_transition.h"

#include <QPropertyAnimation>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Both ways the page moves fast first and slows near the end: entering, it has covered 87.5 %
// of the way in at half time; leaving, 87.5 % of the way out.
TEST(PageTransitionTest, PagesSlideFastFirstBothWays)
{
    const struct
    {
        const char *name;
        std::function<QPropertyAnimation *(QWidget *)> start;
        double offsetAtStart;
        double offsetAtHalf;
        double offsetAtEnd;
    } cases[] = {
        {"in", PageTransition::slideIn, 1.0, 0.125, 0.0},
        {"out", PageTransition::slideOut, 0.0, 0.875, 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        host.resize(400, 300);
        auto *page = new QWidget(&host);
        page->setGeometry(0, 0, 400, 300);
        QPropertyAnimation *slide = c.start(page);
        EXPECT_EQ(page->x(), int(c.offsetAtStart * 400));
        slide->pause();
        const int duration = slide->duration();
        const int half = duration / 2;
        // Backwards, the animation's own clock runs from its end to 0.
        const bool backward = slide->direction() == QAbstractAnimation::Backward;
        slide->setCurrentTime(backward ? duration - half : half);
        EXPECT_NEAR(page->x(), c.offsetAtHalf * 400, 1.0);
        slide->setCurrentTime(backward ? 0 : duration);
        EXPECT_EQ(page->x(), int(c.offsetAtEnd * 400));
    }
}

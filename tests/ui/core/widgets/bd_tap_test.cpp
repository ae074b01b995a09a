/*
 * Feeds hand-made mouse events to the tracker that decides when a press and a release make a tap
 * on a row. Every case runs through a fresh tracker, and only the answer to its last step is
 * compared; the steps before it just build up state. The events are passed in directly, so the row
 * widgets need not be shown.
 */
#include "ui/core/widgets/bd_tap.h"

#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The defaults, a left button at (5, 5), lie inside the 50 by 20 rows, so a step spells out only
// what differs.
struct TapStep
{
    QEvent::Type type;
    int row; // index into the rows
    Qt::MouseButton button = Qt::LeftButton;
    QPointF at{5, 5};
};

QMouseEvent mouse(const TapStep &step)
{
    return QMouseEvent(step.type, step.at, step.at, step.button, step.button, Qt::NoModifier);
}

} // namespace

// Only a left press followed by a left release inside the same row is a tap.
TEST(BdRowTapsTest, ATapIsALeftPressAndReleaseOnOneRow)
{
    QWidget first;
    QWidget second;
    first.resize(50, 20);
    second.resize(50, 20);
    QWidget *rows[] = {&first, &second};
    constexpr auto Press = QEvent::MouseButtonPress;
    constexpr auto Release = QEvent::MouseButtonRelease;

    // The point (80, 5) lies beyond the row's width of 50: that release still goes to the pressed
    // row but lands outside it, so the position has to be checked as well as the row.
    const struct
    {
        const char *name;
        std::vector<TapStep> steps;
        QWidget *tapped; // by the last step
    } cases[] = {
        {"press and release on a row", {{Press, 0}, {Release, 0}}, &first},
        {"released on another row", {{Press, 0}, {Release, 1}}, nullptr},
        {"released outside the row", {{Press, 0}, {Release, 0, Qt::LeftButton, {80, 5}}}, nullptr},
        {"the right button", {{Press, 0, Qt::RightButton}, {Release, 0, Qt::RightButton}}, nullptr},
        {"a release without a press", {{Release, 0}}, nullptr},
        {"a later press moves the tap", {{Press, 0}, {Press, 1}, {Release, 1}}, &second},
        {"a release ends the press", {{Press, 0}, {Release, 1}, {Release, 0}}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BdRowTaps taps;
        QWidget *tapped = nullptr;
        for (const TapStep &step : c.steps) {
            const QMouseEvent event = mouse(step);
            tapped = taps.tapped(rows[step.row], &event);
        }
        EXPECT_EQ(tapped, c.tapped);
    }
}

/*
 * Checks a guided tour's life over a real window: starting, stepping forwards and back, finishing,
 * skipping, and what is on screen after each move. The fixture builds the window and the step list
 * first; build() then makes the controller, whose callbacks count completions and skips and log
 * the reported step indexes. The tests drive the controller directly, through the card's buttons
 * or through key events, then compare those records with the controller's index, its active state
 * and the visible overlays.
 */
#include "tour/tour_controller.h"

#include "tour/widgets/spotlight.h"
#include "tour/widgets/tooltip_card.h"
#include "tour/widgets/tour_overlay.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A phone-sized window with three targets in a row at its bottom, a button and a text field
// behind the tour, and a controller over it that records what it reports.
struct TourFixture
{
    explicit TourFixture(int stepCount = 3)
    {
        window.resize(390, 844);
        // With the default three steps the targets start at x = 10, 100 and 190, each 80 wide with
        // gaps of 10, all inside the 390-wide window.
        for (int i = 0; i < stepCount; ++i) {
            auto *target = new QWidget(&window);
            target->setGeometry(10 + i * 90, 780, 80, 60);
            targets << target;
            TourStep step;
            step.target = target;
            step.title = QStringLiteral("Langkah %1").arg(i + 1);
            steps << step;
        }
        behind = new QPushButton(QStringLiteral("Di belakang"), &window);
        behind->setGeometry(10, 10, 120, 40);
        field = new QLineEdit(&window);
        field->setGeometry(10, 60, 200, 40);
        window.show();
    }

    // Kept apart from the constructor so that a test can mark a step as last or hide a target
    // before the controller gets the list. The callbacks capture this, so the fixture must stay at
    // one address while the controller lives.
    void build()
    {
        controller = std::make_unique<TourController>(
            steps, targets.first(), [this] { ++completed; }, [this] { ++skipped; },
            [this](int index, const TourStep &) { reported << index; },
            QColor::fromRgbF(0, 0, 0, 0.68f));
    }

    // Entries that are gone or going (hidden and due for deletion) do not count.
    [[nodiscard]] int visibleEntries() const
    {
        int count = 0;
        for (const TourOverlay *entry : window.findChildren<TourOverlay *>())
            count += entry->isVisible() ? 1 : 0;
        return count;
    }

    QWidget window;
    QList<QWidget *> targets;
    QList<TourStep> steps;
    QPushButton *behind = nullptr;
    QLineEdit *field = nullptr;
    // Declared after the window, so it is destroyed first, while the window and its targets still
    // exist.
    std::unique_ptr<TourController> controller;
    QList<int> reported;
    int completed = 0;
    int skipped = 0;
};

} // namespace

TEST(TourControllerTest, NextOnALastStepCompletesOnceAndRemovesTheOverlay)
{
    // Marking index 0 as last makes a single next() finish the tour. With no mark, next() goes
    // from 0 to 1, then to 2, and the third call finishes from index 2.
    const struct
    {
        const char *name;
        int markedLast; // -1: none
        int nextsToFinish;
    } cases[] = {{"step marked last with more after it", 0, 1}, {"final index", -1, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TourFixture tour;
        if (c.markedLast >= 0)
            tour.steps[c.markedLast].isLast = true;
        tour.build();
        tour.controller->start();
        ASSERT_EQ(tour.visibleEntries(), 1);
        for (int i = 0; i < c.nextsToFinish; ++i)
            tour.controller->next();
        EXPECT_EQ(tour.completed, 1);
        EXPECT_FALSE(tour.controller->isActive());
        EXPECT_EQ(tour.controller->overlayEntry(), nullptr);
        EXPECT_EQ(tour.visibleEntries(), 0);
        // A call after the end must change nothing, so the tour cannot be reported as completed
        // twice.
        tour.controller->next();
        EXPECT_EQ(tour.completed, 1);
        EXPECT_EQ(tour.skipped, 0);
    }
}

TEST(TourControllerTest, EachStepChangeIsReportedOnceAndReplacesTheEntry)
{
    TourFixture tour;
    tour.build();
    tour.controller->start();
    tour.controller->next();
    tour.controller->next();
    tour.controller->previous();
    EXPECT_EQ(tour.reported, (QList<int>{0, 1, 2, 1}));
    EXPECT_EQ(tour.visibleEntries(), 1);
    ASSERT_NE(tour.controller->overlayEntry(), nullptr);
    // Index 1 is the current step, with its target at (100, 780) sized 80 × 60; grown by 8 on each
    // side that gives (92, 772) and 96 × 76.
    EXPECT_EQ(tour.controller->overlayEntry()->spotlight()->painter().cutOut(),
              QRectF(92, 772, 96, 76));
}

TEST(TourControllerTest, PreviousOnTheFirstStepDoesNothingButItsKeysAreStillTaken)
{
    TourFixture tour;
    tour.build();
    tour.controller->start();
    tour.controller->previous();
    TooltipCard *card = tour.controller->overlayEntry()->card();
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Up}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &press);
        // Accepted means the event stops at the card, even though there is no earlier step to go
        // to.
        EXPECT_TRUE(press.isAccepted());
    }
    EXPECT_EQ(tour.reported, QList<int>{0});
    EXPECT_EQ(tour.controller->currentIndex(), 0);
    EXPECT_TRUE(tour.controller->isActive());
}

TEST(TourControllerTest, StartFromOutsideTheStepsDoesNothingAndLaterStepsAreNotReported)
{
    TourFixture tour;
    tour.build();
    tour.controller->startFrom(-1);
    tour.controller->startFrom(3);
    EXPECT_FALSE(tour.controller->isActive());
    EXPECT_EQ(tour.visibleEntries(), 0);

    tour.controller->startFrom(2);
    EXPECT_TRUE(tour.controller->isActive());
    EXPECT_EQ(tour.controller->currentIndex(), 2);
    EXPECT_EQ(tour.visibleEntries(), 1);
    EXPECT_TRUE(tour.reported.isEmpty());

    tour.controller->startFrom(0);
    EXPECT_EQ(tour.reported, QList<int>{0});
    EXPECT_EQ(tour.visibleEntries(), 1);
}

TEST(TourControllerTest, AStepWhoseTargetHasNoViewShowsNothingAndTheOldEntryIsGone)
{
    const struct
    {
        const char *name;
        bool deleteTarget;
    } cases[] = {{"hidden", false}, {"deleted", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TourFixture tour;
        tour.build();
        tour.controller->start();
        ASSERT_EQ(tour.visibleEntries(), 1);
        // A deleted child leaves the window's child list, so the window does not delete it again;
        // targets keeps the stale pointer, so entry 1 must not be used afterwards.
        if (c.deleteTarget)
            delete tour.targets.at(1);
        else
            tour.targets.at(1)->hide();
        tour.controller->next();
        EXPECT_EQ(tour.controller->overlayEntry(), nullptr);
        EXPECT_EQ(tour.visibleEntries(), 0);
        EXPECT_TRUE(tour.controller->isActive());
        EXPECT_EQ(tour.controller->currentIndex(), 1);
    }
}

TEST(TourControllerTest, AStartOnAStepWithoutAViewIsNotReported)
{
    TourFixture tour;
    tour.targets.first()->hide();
    tour.build();
    tour.controller->start();
    EXPECT_TRUE(tour.reported.isEmpty());
    EXPECT_EQ(tour.visibleEntries(), 0);
    EXPECT_TRUE(tour.controller->isActive());
}

TEST(TourControllerTest, WhileShownTapsAndKeysBehindTheTourAreSwallowedAndKeysDriveTheCard)
{
    TourFixture tour;
    tour.build();
    tour.field->setFocus();
    tour.controller->start();
    QSignalSpy clicks(tour.behind, &QPushButton::clicked);
    // QTest delivers these straight to the button and the field, so lying under the overlay would
    // not keep them away; the tour has to take them itself.
    QTest::mouseClick(tour.behind, Qt::LeftButton);
    QTest::keyClicks(tour.field, QStringLiteral("abc"));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(tour.field->text().isEmpty());

    QTest::keyClick(tour.field, Qt::Key_Return);
    EXPECT_EQ(tour.controller->currentIndex(), 1);
    QTest::keyClick(tour.field, Qt::Key_Escape);
    EXPECT_EQ(tour.skipped, 1);
    EXPECT_EQ(tour.visibleEntries(), 0);

    QTest::mouseClick(tour.behind, Qt::LeftButton);
    QTest::keyClicks(tour.field, QStringLiteral("ok"));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(tour.field->text(), QStringLiteral("ok"));
}

TEST(TourControllerTest, TheCardsButtonsDriveTheTour)
{
    TourFixture tour;
    tour.build();
    tour.controller->start();
    QTest::mouseClick(tour.controller->overlayEntry()->card()->nextButton(), Qt::LeftButton);
    EXPECT_EQ(tour.reported, (QList<int>{0, 1}));
    // Each step change replaces the entry, so the card is looked up again for every click; a
    // pointer kept from the step before would belong to a removed overlay.
    QTest::mouseClick(tour.controller->overlayEntry()->card()->previousButton(), Qt::LeftButton);
    EXPECT_EQ(tour.reported, (QList<int>{0, 1, 0}));
    QTest::mouseClick(tour.controller->overlayEntry()->card()->skipButton(), Qt::LeftButton);
    EXPECT_EQ(tour.skipped, 1);
    EXPECT_FALSE(tour.controller->isActive());
}

TEST(TourControllerTest, TheOverlayCoversTheWindowAndFollowsItsSize)
{
    TourFixture tour;
    tour.build();
    tour.controller->start();
    TourOverlay *entry = tour.controller->overlayEntry();
    EXPECT_EQ(entry->geometry(), tour.window.rect());
    tour.window.resize(700, 500);
    tour.targets.first()->move(10, 430);
    // The target was moved after the first resize, so one more pixel of height gives the overlay a
    // size change that comes after the move.
    tour.window.resize(700, 501);
    EXPECT_EQ(entry->geometry(), tour.window.rect());
    EXPECT_EQ(entry->spotlight()->geometry(), tour.window.rect());
    EXPECT_EQ(entry->spotlight()->painter().cutOut(), QRectF(2, 422, 96, 76));

    tour.controller.reset();
    // A deleteLater() takes effect only when its event is handled, and no event loop runs here, so
    // those events are delivered by hand before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tour.window.findChildren<TourOverlay *>().isEmpty());
}

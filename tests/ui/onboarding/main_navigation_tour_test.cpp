#include "ui/onboarding/main_navigation_tour.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "stand_in_bar.h"
#include "support/fake_preferences.h"
#include "support/recording_analytics.h"
#include "tour/widgets/progress_indicator.h"
#include "tour/widgets/spotlight.h"
#include "tour/widgets/tooltip_card.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Runs waits when told to, in order, and remembers how long each was.
struct ManualClock
{
    // The returned function captures this clock by address, so the clock must stay in place for as
    // long as anyone may still ask for a wait.
    [[nodiscard]] TourStartAttempts::Delay delay()
    {
        return [this](int ms, std::function<void()> fn) {
            waits << ms;
            queue << std::move(fn);
        };
    }
    bool runNext()
    {
        if (queue.isEmpty())
            return false;
        // Taken off the queue before it runs, because the callback may itself queue the next wait.
        const std::function<void()> fn = queue.takeFirst();
        fn();
        return true;
    }
    // Also runs the waits that callbacks add during the drain. It therefore returns only because
    // the tour stops asking at some point; a callback that kept rescheduling itself would loop
    // here forever.
    void runAll()
    {
        while (runNext()) {
        }
    }

    // Entries stay after their callbacks have run, so a test can compare the whole sequence of
    // delays. A test that wants a fresh record clears the list itself.
    QList<int> waits;
    QList<std::function<void()>> queue;
};

// A signed-in user on a phone page with the stand-in bar at the bottom; the bar's waits run on
// the manual clock.
struct BarFixture
{
    explicit BarFixture(QList<NavigationTourItem> items = standInDestinations(),
                        AppMode mode = AppMode::Lite, bool seenBefore = false)
    {
        // The key ends in the id of the user set below, so the seen mark belongs to that user. It
        // is written before the tour exists, as if left by an earlier run.
        if (seenBefore)
            prefs->setBool(QStringLiteral("main_navigation_tour_v1_seen_u1"), true);
        DirectusUser user;
        user.id = QStringLiteral("u1");
        session->set({user, true});
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        container.overrideWithValue<std::shared_ptr<AnalyticsService>>(analyticsProvider,
                                                                       analytics);
        container.overrideWithValue(authControllerProvider, session);
        container.overrideWithValue(appModeProvider, mode);
        window.resize(390, 844);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        bar = new StandInBar(items, &window);
        layout->addWidget(bar);
        // Built last, once the overrides, the session and the bar are in place, so the tour cannot
        // pick up a default provider value first.
        tour = new MainNavigationTour(container, *bar, bar, clock.delay());
    }

    void show()
    {
        window.show();
        settle();
    }

    // The first pass handles events queued by showing or changing the bar, which may start a wait.
    // The waits then run to the end, and the second pass delivers what they posted. A test that
    // needs to step in between two waits must not call this.
    void settle()
    {
        QCoreApplication::processEvents();
        clock.runAll();
        QCoreApplication::processEvents();
    }

    [[nodiscard]] std::shared_ptr<MainNavigationTourController> state()
    {
        return container.read(mainNavigationTourControllerProvider);
    }

    // Null both when no tour is running and when the tour object itself is gone.
    [[nodiscard]] TourController *kit() const { return tour ? tour->runningTour() : nullptr; }

    // Searches the whole window, at any depth, and skips hidden overlays, so an entry that is
    // hidden but not yet deleted does not count.
    [[nodiscard]] int visibleEntries() const
    {
        int count = 0;
        for (const TourOverlay *entry : window.findChildren<TourOverlay *>())
            count += entry->isVisible() ? 1 : 0;
        return count;
    }

    // Moves on one step and lets the bar scroll and show it again.
    void next()
    {
        // Needs a running tour, since kit() is used without a check; tests assert it before their
        // first call.
        kit()->next();
        settle();
    }

    // Names and parameters are matched by index, and the result keeps the order in which the
    // events were logged.
    [[nodiscard]] QList<QVariantMap> eventsNamed(const char *name) const
    {
        QList<QVariantMap> found;
        const QStringList events = analytics->events();
        for (int i = 0; i < events.size(); ++i) {
            if (events.at(i) == QLatin1String(name))
                found << analytics->parametersOf(i);
        }
        return found;
    }

    std::shared_ptr<CountingPreferences> prefs = std::make_shared<CountingPreferences>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<AuthSessionNotifier> session = std::make_shared<AuthSessionNotifier>();
    ProviderContainer container;
    ManualClock clock;
    // Declared after the container and the clock, so it is destroyed before them, together with
    // the bar it owns.
    QWidget window;
    // These become null when their object is deleted, as happens to the bar in one of the tests.
    QPointer<StandInBar> bar;
    QPointer<MainNavigationTour> tour;
};

// Steps are numbered from 1 in the events: the introduction, index 0 in the tour, is logged as
// step 1.
QVariantMap stepViewed(int step, const char *title)
{
    return {{QStringLiteral("step"), step}, {QStringLiteral("title"), QString::fromUtf8(title)}};
}

} // namespace

TEST(MainNavigationTourTest, StartTriesWaitForTheFrameThen700AndRetryEvery450AtMostEightTimes)
{
    ManualClock clock;
    int tries = 0;
    TourStartAttempts::Outcome answer = TourStartAttempts::Outcome::Retry;
    TourStartAttempts attempts(
        [&](bool replay) {
            // Also shows that the second schedule call is dropped and does not replace the first,
            // since it passes false.
            EXPECT_TRUE(replay);
            ++tries;
            return answer;
        },
        clock.delay());
    attempts.schedule(true);
    attempts.schedule(false); // one schedule at a time
    clock.runAll();
    // One try after the 700 wait and one after each of the eight 450 waits make 9. The leading 0
    // is the wait for the frame and makes no try.
    EXPECT_EQ(tries, 9);
    EXPECT_EQ(clock.waits, (QList<int>{0, 700, 450, 450, 450, 450, 450, 450, 450, 450}));
    EXPECT_FALSE(attempts.isPending());

    tries = 0;
    clock.waits.clear();
    attempts.schedule(true);
    EXPECT_TRUE(attempts.isPending());
    // The first call runs the frame wait and the next two run tries that ask for a retry. The
    // answer changes while the third try is still queued, so that one ends the sequence. The waits
    // start again at 0 and 700, which shows that giving up earlier left nothing behind.
    clock.runNext();
    clock.runNext();
    clock.runNext();
    answer = TourStartAttempts::Outcome::Done;
    clock.runAll();
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(clock.waits, (QList<int>{0, 700, 450, 450}));
    EXPECT_FALSE(attempts.isPending());
}

TEST(MainNavigationTourTest, TheBarTriesOnlyWhenEveryConditionHolds)
{
    const NavigationTourConditions all{true, true, true, true, true};
    const MainNavigationTourState fresh;
    const MainNavigationTourState seen{true, false, 0, 0};
    // Differs from seen only in its third value, 1 against a fourth value of 0, and that
    // difference is what turns None into Replay in the table.
    const MainNavigationTourState replay{true, false, 1, 0};
    const MainNavigationTourState running{false, true, 0, 0};
    // Takes a pointer to member, so each case switches off one condition while the other four stay
    // true. A wrong answer then points at a single condition.
    const auto without = [all](bool NavigationTourConditions::*field) {
        NavigationTourConditions c = all;
        c.*field = false;
        return c;
    };
    // A replay gets past the seen mark and the need to be on a primary location, but not past a
    // running tour or a missing sign-in.
    const struct
    {
        const char *name;
        NavigationTourConditions conditions;
        MainNavigationTourState state;
        NavigationTourStart start;
    } cases[] = {
        {"first use", all, fresh, NavigationTourStart::FirstUse},
        {"seen", all, seen, NavigationTourStart::None},
        {"running", all, running, NavigationTourStart::None},
        {"tablet", without(&NavigationTourConditions::phoneLayout), fresh,
         NavigationTourStart::None},
        {"cashier page", without(&NavigationTourConditions::primaryLocation), fresh,
         NavigationTourStart::None},
        {"signed out", without(&NavigationTourConditions::signedIn), fresh,
         NavigationTourStart::None},
        {"pro without a branch", without(&NavigationTourConditions::branchReady), fresh,
         NavigationTourStart::None},
        {"page under another", without(&NavigationTourConditions::routeCurrent), fresh,
         NavigationTourStart::None},
        {"replay", all, replay, NavigationTourStart::Replay},
        {"replay off the bar's pages", without(&NavigationTourConditions::primaryLocation), replay,
         NavigationTourStart::Replay},
        {"replay while running", all, {false, true, 1, 0}, NavigationTourStart::None},
        {"replay signed out", without(&NavigationTourConditions::signedIn), replay,
         NavigationTourStart::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(navigationTourStartFor(c.conditions, c.state), c.start);
    }
}

TEST(MainNavigationTourTest, StepsAreTheIntroductionAndOneStepPerVisibleDestination)
{
    QWidget barKey;
    QList<NavigationTourItem> items = standInDestinations();
    // A role that sees four of the seven destinations.
    items = {items.at(0), items.at(1), items.at(3), items.at(6)};
    QHash<QString, QWidget *> keys;
    QList<QWidget *> cells;
    for (const NavigationTourItem &item : items) {
        // The cells are kept in item order as well as by path, so the loop below can check that
        // the steps follow the order of the items and not that of the hash.
        cells << new QWidget(&barKey);
        keys.insert(item.path, cells.last());
    }
    const struct
    {
        const char *language;
        const char *introTitle;
        const char *next;
        const char *done;
        const char *skip;
        const char *previous;
    } cases[] = {{"id", "Kenali menu utama", "Lanjut", "Selesai", "Lewati", "Kembali"},
                 {"en", "Get to Know the Main Menu", "Next", "Done", "Skip", "Back"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        const QList<TourStep> steps =
            buildMainNavigationTourSteps(QString::fromLatin1(c.language), keys, items, &barKey);
        // Four destinations and the introduction make five steps, so step i points at cell i - 1
        // and step 0 at the bar.
        ASSERT_EQ(steps.size(), 5);
        EXPECT_EQ(steps.at(0).target, &barKey);
        EXPECT_EQ(steps.at(0).title, QString::fromLatin1(c.introTitle));
        EXPECT_FALSE(steps.at(0).showPrevious);
        EXPECT_EQ(steps.at(0).spotlightPadding, 2);
        for (int i = 0; i < steps.size(); ++i) {
            const TourStep &step = steps.at(i);
            const bool last = i == steps.size() - 1;
            EXPECT_EQ(step.isLast, last);
            EXPECT_EQ(step.nextLabel, QString::fromLatin1(last ? c.done : c.next));
            EXPECT_EQ(step.skipLabel, QString::fromLatin1(c.skip));
            EXPECT_EQ(step.previousLabel, QString::fromLatin1(c.previous));
            EXPECT_EQ(step.position, TooltipPosition::Top);
            EXPECT_EQ(step.animation, StepAnimation::FadeSlideUp);
            EXPECT_EQ(step.highlightShape, HighlightShape::Rectangle);
            if (i > 0) {
                EXPECT_EQ(step.target, cells.at(i - 1));
                EXPECT_TRUE(step.showPrevious);
                EXPECT_EQ(step.spotlightPadding, 0);
            }
        }
        // Step 2 is the second destination, because the introduction takes index 0.
        EXPECT_EQ(steps.at(2).description,
                  QString::fromLatin1(c.language) == QLatin1String("id")
                      ? QStringLiteral("Mulai transaksi penjualan dan tambahkan produk ke "
                                       "keranjang.")
                      : QStringLiteral("Start a sale and add products to the cart."));
    }

    // With no destinations the introduction stands alone and must be marked as the last step, or
    // it would offer "next" with nowhere to go. A destination whose path has no widget in the map
    // throws instead of being left out.
    EXPECT_TRUE(buildMainNavigationTourSteps(QStringLiteral("id"), {}, {}, &barKey).first().isLast);
    EXPECT_THROW((void)buildMainNavigationTourSteps(QStringLiteral("id"), {}, items, &barKey),
                 std::invalid_argument);
}

TEST(MainNavigationTourTest, FirstUseWalksTheBarAndLogsEachStepAsItShows)
{
    BarFixture phone;
    phone.bar->animateScroll = false;
    phone.show();
    ASSERT_NE(phone.kit(), nullptr);
    EXPECT_TRUE(phone.state()->state().running);
    EXPECT_EQ(
        phone.eventsNamed("navigation_tour_started"),
        (QList<QVariantMap>{{{QStringLiteral("version"), 1}, {QStringLiteral("replay"), false}}}));
    EXPECT_EQ(phone.eventsNamed("navigation_tour_step_viewed"),
              QList<QVariantMap>{stepViewed(1, "Kenali menu utama")});
    ASSERT_EQ(phone.visibleEntries(), 1);
    const QWidget *list = phone.bar->tourBarList();
    // The cut-out is the bar's list in window coordinates, grown on each side by the
    // introduction's padding of 2.
    EXPECT_EQ(phone.kit()->overlayEntry()->spotlight()->painter().cutOut(),
              QRectF(QPointF(list->mapTo(&phone.window, QPoint(0, 0))), QSizeF(list->size()))
                  .adjusted(-2, -2, 2, 2));
    EXPECT_EQ(phone.kit()->overlayEntry()->card()->placement().arrow, ArrowDirection::Down);

    phone.next();
    phone.next();
    // Two moves give two scrolls: the introduction points at the bar as a whole and asks for no
    // scrolling.
    EXPECT_EQ(phone.bar->scrolledTo,
              (QStringList{QStringLiteral("/homePage"), QStringLiteral("/pOSPage")}));
    EXPECT_EQ(phone.eventsNamed("navigation_tour_step_viewed"),
              (QList<QVariantMap>{stepViewed(1, "Kenali menu utama"), stepViewed(2, "Beranda"),
                                  stepViewed(3, "Kasir")}));
    EXPECT_EQ(phone.visibleEntries(), 1);
    EXPECT_EQ(phone.kit()->currentIndex(), 2);
    // Seven destinations plus the introduction make 8, and index 2 is shown as 3.
    EXPECT_EQ(phone.kit()->overlayEntry()->card()->progress()->text(), QStringLiteral("3 / 8"));

    // Skipping on the third step.
    phone.kit()->skip();
    EXPECT_EQ(phone.eventsNamed("navigation_tour_skipped"),
              (QList<QVariantMap>{{{QStringLiteral("version"), 1}, {QStringLiteral("step"), 3}}}));
    EXPECT_EQ(phone.prefs->getBool(QStringLiteral("main_navigation_tour_v1_seen_u1")), true);
    EXPECT_EQ(phone.visibleEntries(), 0);
    // Invites another start under the same conditions. The count below stays at 1 because skipping
    // has marked the tour as seen.
    phone.tour->refresh();
    phone.settle();
    EXPECT_EQ(phone.eventsNamed("navigation_tour_started").size(), 1);
}

TEST(MainNavigationTourTest, CompletionSaysWhereToFindTheTourAgainOnce)
{
    const QList<NavigationTourItem> all = standInDestinations();
    // Two destinations give three steps, so two moves reach the last one at index 2 and the third
    // completes the tour.
    BarFixture phone({all.at(0), all.at(6)});
    phone.show();
    ASSERT_NE(phone.kit(), nullptr);
    phone.next();
    phone.next();
    ASSERT_EQ(phone.kit()->currentIndex(), 2);
    EXPECT_EQ(phone.kit()->overlayEntry()->card()->nextButton()->text(), QStringLiteral("Selesai"));
    phone.kit()->next();
    phone.settle();
    const BdSnackbar *notice = BdSnackbar::shownOn(phone.bar);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(
        notice->message(),
        QStringLiteral("Panduan menu selesai. Anda dapat membukanya kembali dari Pengaturan."));
    // Looks through the whole window, so a second notice would be found even if shownOn() returned
    // just one.
    EXPECT_EQ(phone.window.findChildren<BdSnackbar *>().size(), 1);
    EXPECT_EQ(phone.eventsNamed("navigation_tour_completed").size(), 1);
    EXPECT_TRUE(phone.state()->state().seen);
    EXPECT_FALSE(phone.state()->state().running);
    EXPECT_EQ(phone.visibleEntries(), 0);
}

TEST(MainNavigationTourTest, TheTourEndsUnseenWhenItsBarGoesAway)
{
    // Hiding the bar and deleting it must end the tour in the same way. The checks after it read
    // the window, the container and the preferences, because the bar may no longer exist.
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed);
        BarFixture phone;
        phone.show();
        ASSERT_NE(phone.kit(), nullptr);
        phone.next();
        // The shell drops the bar when the window turns into the tablet layout.
        phone.window.resize(1280, 800);
        if (destroyed)
            delete phone.bar;
        else
            phone.bar->hide();
        // Carries out pending deleteLater() calls now, so objects left for deletion are gone
        // before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(phone.visibleEntries(), 0);
        EXPECT_FALSE(phone.state()->state().running);
        EXPECT_FALSE(phone.state()->state().seen);
        // Not a single write, so the seen mark is not stored and this ending does not use up the
        // first-use tour.
        EXPECT_EQ(phone.prefs->writes, 0);
    }
}

TEST(MainNavigationTourTest, NoTourWhereTheConditionsFail)
{
    const struct
    {
        const char *name;
        QSize window;
        bool primaryLocation;
        bool routeCurrent;
    } cases[] = {
        {"tablet layout", {1280, 800}, true, true},
        {"cashier page", {390, 844}, false, true},
        {"page under another", {390, 844}, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BarFixture phone;
        // The window size and the flags have to be set before show(), because showing the bar is
        // what makes the tour consider a start.
        phone.window.resize(c.window);
        phone.bar->onPrimaryLocation = c.primaryLocation;
        phone.bar->routeIsCurrent = c.routeCurrent;
        phone.show();
        EXPECT_EQ(phone.kit(), nullptr);
        EXPECT_FALSE(phone.state()->state().running);
        // A condition that fails at the outset queues no wait at all, unlike one that breaks after
        // scheduling, which leads to retries.
        EXPECT_TRUE(phone.clock.waits.isEmpty());
        EXPECT_FALSE(phone.tour->isScheduled());
    }
}

TEST(MainNavigationTourTest, TriesAgainWhileACellIsNotOnScreenOrThePageIsCovered)
{
    for (const bool covered : {false, true}) {
        SCOPED_TRACE(covered);
        BarFixture phone;
        QWidget *cell = phone.bar->tourCell(QStringLiteral("/reportPage"));
        // Shows the window directly, since the fixture's show() would run all the waits and leave
        // no moment to break a condition.
        phone.window.show();
        QCoreApplication::processEvents();
        phone.clock.runNext(); // after the frame
        if (covered)
            phone.bar->routeIsCurrent = false;
        else
            cell->hide();
        // Runs the 700 wait and then the first 450 wait. Both tries find the bar unfit and queue
        // another 450.
        phone.clock.runNext();
        phone.clock.runNext();
        EXPECT_EQ(phone.kit(), nullptr);
        EXPECT_TRUE(phone.tour->isScheduled());
        phone.bar->routeIsCurrent = true;
        cell->show();
        phone.settle();
        ASSERT_NE(phone.kit(), nullptr);
        EXPECT_TRUE(phone.state()->state().running);
        // The third try comes after the bar is put right and starts the tour, so no further 450 is
        // added.
        EXPECT_EQ(phone.clock.waits, (QList<int>{0, 700, 450, 450}));
    }
}

TEST(MainNavigationTourTest, GivesUpAfterEightRetries)
{
    BarFixture phone;
    phone.window.show();
    QCoreApplication::processEvents();
    phone.clock.runNext();
    // Hidden after the frame wait, when a start is already scheduled, and never shown again. All
    // nine tries fail: the first after 700 and eight more after 450 each.
    phone.bar->tourCell(QStringLiteral("/reportPage"))->hide();
    phone.clock.runAll();
    EXPECT_EQ(phone.clock.waits.count(450), 8);
    EXPECT_FALSE(phone.tour->isScheduled());
    EXPECT_FALSE(phone.state()->state().running);
}

TEST(MainNavigationTourTest, TwoReplayRequestsReplayTheSeenTourOnce)
{
    BarFixture phone(standInDestinations(), AppMode::Lite, true);
    phone.show();
    EXPECT_EQ(phone.kit(), nullptr);

    // Both requests arrive before any wait runs, and a single run has to answer them both. If one
    // were left over, the refresh() after the skip would start the tour a second time.
    phone.state()->requestReplay();
    phone.state()->requestReplay();
    phone.settle();
    ASSERT_NE(phone.kit(), nullptr);
    EXPECT_EQ(
        phone.eventsNamed("navigation_tour_started"),
        (QList<QVariantMap>{{{QStringLiteral("version"), 1}, {QStringLiteral("replay"), true}}}));
    phone.kit()->skip();
    phone.tour->refresh();
    phone.settle();
    EXPECT_EQ(phone.eventsNamed("navigation_tour_started").size(), 1);
}

TEST(MainNavigationTourTest, ProWaitsForAnActiveBranch)
{
    BarFixture phone(standInDestinations(), AppMode::Pro);
    phone.show();
    EXPECT_EQ(phone.kit(), nullptr);
    // No refresh() follows: the change of branch alone has to make the tour try again.
    phone.container.read(activeBranchProvider)->setBranch(QStringLiteral("b1"));
    phone.settle();
    ASSERT_NE(phone.kit(), nullptr);
    EXPECT_TRUE(phone.state()->state().running);
}

TEST(MainNavigationTourTest, ADestinationThatVanishedCancelsTheTour)
{
    BarFixture phone;
    phone.show();
    ASSERT_NE(phone.kit(), nullptr);
    // Hidden once the tour is already running, so the start checks have passed and the problem
    // appears only on the move to this destination. The tour then ends without scrolling to it and
    // without counting as seen.
    phone.bar->tourCell(QStringLiteral("/homePage"))->hide();
    phone.next();
    EXPECT_EQ(phone.visibleEntries(), 0);
    EXPECT_FALSE(phone.state()->state().running);
    EXPECT_FALSE(phone.state()->state().seen);
    EXPECT_TRUE(phone.bar->scrolledTo.isEmpty());
}

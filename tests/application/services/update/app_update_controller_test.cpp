/*
 * Drives the update controller through check, dismiss and accept and watches its phase and the
 * analytics events. A fake service supplies a fixed offer and counts the checks, but inherits the
 * rest, so accepting runs the real code with a launcher from the test. Checks and accepts return
 * futures, which must be settled before the state is read. The service's own handling of a failing
 * launcher is tested at the end without a controller.
 */
#include "foundation/analytics/analytics_service.h"
#include "application/services/update/app_update_controller.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Keeps all event names in order, but only the parameters of the latest event, so read them before
// another event is logged.
class RecordingAnalytics final : public AnalyticsService
{
public:
    void log(const QString &name, const QVariantMap &parameters) override
    {
        events << name;
        last = parameters;
    }
    QStringList events;
    QVariantMap last;
};

// Replaces only check; applying an offer stays with the base class and goes through the launcher
// given here.
class FakeOfferService final : public AppUpdateService
{
public:
    explicit FakeOfferService(std::optional<AppUpdateOffer> offer, UrlLauncher launcher = {})
        : AppUpdateService(std::move(launcher))
        , m_offer(std::move(offer))
    {}
    std::optional<AppUpdateOffer> check() override
    {
        ++checks;
        return m_offer;
    }
    // Atomic, so that the count can be read by the test even when the controller runs the check on
    // another thread.
    std::atomic<int> checks = 0;

private:
    std::optional<AppUpdateOffer> m_offer;
};

void settle(QFuture<void> future)
{
    // A failed ASSERT leaves only this helper, not the calling test, whose later checks still run.
    ASSERT_TRUE(waitUntil([&future] { return future.isFinished(); }));
}

} // namespace

TEST(AppUpdateControllerTest, DesktopBuildIsUpToDateWithoutEvents)
{
    auto analytics = std::make_shared<RecordingAnalytics>();
    AppUpdateController controller(std::make_shared<AppUpdateService>(UrlLauncher()), analytics);
    QList<AppUpdatePhase> phases;
    // One phase is noted per notification, so the exact list below also fails on a repeated or
    // missing signal.
    QObject::connect(&controller, &ChangeNotifier::changed,
                     [&] { phases << controller.state().phase; });
    settle(controller.check());
    EXPECT_EQ(phases, (QList<AppUpdatePhase>{AppUpdatePhase::Checking, AppUpdatePhase::UpToDate}));
    EXPECT_TRUE(analytics->events.isEmpty());
}

TEST(AppUpdateControllerTest, SecondAutomaticCheckDoesNothingForcedRunsAgain)
{
    auto service = std::make_shared<FakeOfferService>(std::nullopt);
    AppUpdateController controller(service, std::make_shared<RecordingAnalytics>());
    settle(controller.check());
    settle(controller.check());
    // The second plain check settles without asking the service; only the forced one below brings
    // the count to 2.
    EXPECT_EQ(service->checks, 1);
    settle(controller.check(true));
    EXPECT_EQ(service->checks, 2);
}

TEST(AppUpdateControllerTest, RequiredOfferCannotBeDismissed)
{
    auto analytics = std::make_shared<RecordingAnalytics>();
    // 42 is the build that the event must report, and true marks the offer as required, which
    // makes dismiss leave the phase alone.
    AppUpdateController controller(
        std::make_shared<FakeOfferService>(AppUpdateOffer{42, true, QStringLiteral("x"), {}}),
        analytics);
    settle(controller.check());
    EXPECT_EQ(controller.state().phase, AppUpdatePhase::Available);
    EXPECT_EQ(analytics->events, QStringList{QStringLiteral("update_available")});
    EXPECT_EQ(analytics->last.value(QStringLiteral("target_build")).toInt(), 42);
    controller.dismiss();
    EXPECT_EQ(controller.state().phase, AppUpdatePhase::Available);
}

TEST(AppUpdateControllerTest, OptionalOfferDismissedKeepsOfferAndEmptyLinkFails)
{
    auto analytics = std::make_shared<RecordingAnalytics>();
    int launches = 0;
    auto service =
        std::make_shared<FakeOfferService>(AppUpdateOffer{7, false, QString(), {}},
                                           [&launches](const QString &) { return ++launches > 0; });
    AppUpdateController controller(service, analytics);
    settle(controller.check());
    controller.dismiss();
    EXPECT_EQ(controller.state().phase, AppUpdatePhase::Dismissed);
    EXPECT_TRUE(controller.state().offer.has_value());
    EXPECT_EQ(analytics->events.count(QStringLiteral("update_dismissed")), 1);
    // Accepting still works from the dismissed phase because the offer was kept. Failed with no
    // launches means that it gave up before the launcher was called.
    settle(controller.accept());
    EXPECT_EQ(controller.state().phase, AppUpdatePhase::Failed);
    EXPECT_EQ(launches, 0);
    EXPECT_EQ(analytics->events.last(), QStringLiteral("update_failed"));
}

TEST(AppUpdateServiceTest, ApplyRetriesOnceWhenLauncherThrows)
{
    int calls = 0;
    AppUpdateService flaky([&calls](const QString &) -> bool {
        // Only the first call throws. The exception must not leave apply, and the second call
        // decides the result.
        if (++calls == 1)
            throw std::runtime_error("launcher busy");
        return true;
    });
    EXPECT_EQ(flaky.apply({1, false, QStringLiteral("https://example.invalid/x"), {}}),
              AppUpdateApplyResult::Completed);
    EXPECT_EQ(calls, 2);
    // Here the launcher answers false instead of throwing, and the result is Failed.
    AppUpdateService refusing([](const QString &) { return false; });
    EXPECT_EQ(refusing.apply({1, false, QStringLiteral("u"), {}}), AppUpdateApplyResult::Failed);
}

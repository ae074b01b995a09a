/*
 * Checks when the onboarding carousel is due and what marking it as seen does. The decision
 * depends on two stored flags, onboarding_seen and is_returning_user, while the controller writes
 * the first of them and logs an event. The fixture swaps in preferences that count writes or fail
 * on demand and analytics that record events, so a test can inspect both after the calls.
 */
#include "application/onboarding/onboarding_controller.h"

#include "application/core/app/app_providers.h"
#include "support/fake_preferences.h"
#include "support/recording_analytics.h"

#include <gtest/gtest.h>

namespace {

struct OnboardingFixture
{
    OnboardingFixture()
    {
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        container.overrideWithValue<std::shared_ptr<AnalyticsService>>(analyticsProvider,
                                                                       analytics);
    }

    std::shared_ptr<CountingPreferences> prefs = std::make_shared<CountingPreferences>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    ProviderContainer container;
};

} // namespace

TEST(OnboardingControllerTest, CarouselIsDueOnlyForAFirstTimeUserWhoHasNotSeenIt)
{
    // The optionals separate a flag that was never stored from one stored as false. Both have the
    // same effect: a true in either flag hides the carousel, and anything else leaves it due.
    const struct
    {
        const char *name;
        std::optional<bool> seen;
        std::optional<bool> returning;
        bool due;
    } cases[] = {
        {"fresh installation", std::nullopt, std::nullopt, true},
        {"first-time user", false, false, true},
        {"returning user, flag unset", std::nullopt, true, false},
        {"returning user, not seen", false, true, false},
        {"seen", true, std::nullopt, false},
        {"seen and returning", true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps the flags of one case out of the next.
        OnboardingFixture device;
        // The flags are stored before the provider is first read, so the result does not depend on
        // it noticing a later write.
        if (c.seen)
            device.prefs->setBool(QStringLiteral("onboarding_seen"), *c.seen);
        if (c.returning)
            device.prefs->setBool(QStringLiteral("is_returning_user"), *c.returning);
        EXPECT_EQ(device.container.read(shouldShowOnboardingProvider), c.due);
    }
}

TEST(OnboardingControllerTest, MarkSeenStoresAndLogsOnceAndTheCarouselIsNoLongerDue)
{
    OnboardingFixture device;
    // Read once before marking, so the last check covers a provider that has already answered
    // true, not just a first read.
    ASSERT_TRUE(device.container.read(shouldShowOnboardingProvider));
    const std::shared_ptr<OnboardingController> onboarding =
        device.container.read(onboardingControllerProvider);

    onboarding->markSeen();
    // The repeated call must change nothing: the checks below expect one write and one event for
    // the two calls.
    onboarding->markSeen();

    EXPECT_TRUE(onboarding->state());
    EXPECT_EQ(device.prefs->writes, 1);
    EXPECT_EQ(device.prefs->getBool(QStringLiteral("onboarding_seen")), true);
    EXPECT_EQ(device.analytics->events(), QStringList{QStringLiteral("onboarding_complete")});
    EXPECT_TRUE(device.analytics->parametersOf(0).isEmpty());
    EXPECT_FALSE(device.container.read(shouldShowOnboardingProvider));
}

TEST(OnboardingControllerTest, AFailedWriteLeavesTheCarouselUnseenAndLogsNothing)
{
    OnboardingFixture device;
    device.prefs->failWrites = true;
    const std::shared_ptr<OnboardingController> onboarding =
        device.container.read(onboardingControllerProvider);
    // A failed write leaves the state false and logs no event, so the carousel stays due. The
    // navigation tour behaves differently: it stays seen in memory when its write fails.
    EXPECT_THROW(onboarding->markSeen(), AppException);
    EXPECT_FALSE(onboarding->state());
    EXPECT_TRUE(device.analytics->events().isEmpty());
    EXPECT_TRUE(device.container.read(shouldShowOnboardingProvider));
}

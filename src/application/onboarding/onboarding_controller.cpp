/*
 * Decides whether the first-run carousel is due and records that it was seen. The controller loads
 * its flag from the preferences at construction, and shouldShowOnboardingProvider combines that
 * state with the returning-user flag.
 */
#include "application/onboarding/onboarding_controller.h"

#include "foundation/analytics/analytics_service.h"
#include "application/core/app/app_providers.h"
#include "foundation/storage/preferences.h"
#include "foundation/utils/app_constants.h"

OnboardingController::OnboardingController(std::shared_ptr<Preferences> prefs,
                                           std::shared_ptr<AnalyticsService> analytics)
    : ValueNotifier<bool>(prefs->getBool(StorageKey::OnboardingSeen).value_or(false))
    , m_prefs(std::move(prefs))
    , m_analytics(std::move(analytics))
{}

// The write comes first because it may throw: publishing earlier would hide the carousel for this
// run although nothing was stored. The early return keeps the completion event from being logged
// twice.
void OnboardingController::markSeen()
{
    if (state())
        return;
    m_prefs->setBool(StorageKey::OnboardingSeen, true);
    set(true);
    m_analytics->log(QStringLiteral("onboarding_complete"));
}

const NotifierProvider<OnboardingController> onboardingControllerProvider(
    QStringLiteral("onboardingControllerProvider"), [](ProviderRef &ref) {
        return std::make_shared<OnboardingController>(ref.watch(sharedPrefsProvider),
                                                      ref.watch(analyticsProvider));
    });

const Provider<bool>
    isReturningUserProvider(QStringLiteral("isReturningUserProvider"), [](ProviderRef &ref) {
        return ref.watch(sharedPrefsProvider)->getBool(StorageKey::IsReturningUser).value_or(false);
    });

// Once the carousel was seen, the && stops at its left side and the returning-user flag is not
// consulted.
const Provider<bool>
    shouldShowOnboardingProvider(QStringLiteral("shouldShowOnboardingProvider"),
                                 [](ProviderRef &ref) {
                                     return !ref.watch(onboardingControllerProvider)->state()
                                            && !ref.watch(isReturningUserProvider);
                                 });

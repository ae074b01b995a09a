#pragma once

#include "application/core/providers/provider_container.h"

#include <memory>

class AnalyticsService;
class Preferences;

// Whether the first-run carousel was seen ("onboarding_seen", absent = not seen).
class OnboardingController final : public ValueNotifier<bool>
{
public:
    OnboardingController(std::shared_ptr<Preferences> prefs,
                         std::shared_ptr<AnalyticsService> analytics);

    // Stores the flag, publishes it and logs "onboarding_complete"; does nothing once seen.
    // Throws when the write fails, leaving the state as it was.
    void markSeen();

private:
    std::shared_ptr<Preferences> m_prefs;
    std::shared_ptr<AnalyticsService> m_analytics;
};

extern const NotifierProvider<OnboardingController> onboardingControllerProvider;
// "is_returning_user", written by the bootstrap on the first run; absent counts as false.
extern const Provider<bool> isReturningUserProvider;
// The carousel is due: not seen, and not an earlier installation's user.
extern const Provider<bool> shouldShowOnboardingProvider;

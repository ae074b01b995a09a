#pragma once

#include "core/providers/provider_container.h"

class Preferences;

// Whether the first-run carousel was seen ("onboarding_seen", absent = not seen).
class OnboardingController final : public ValueNotifier<bool>
{
public:
    explicit OnboardingController(const Preferences &prefs);
};

extern const NotifierProvider<OnboardingController> onboardingControllerProvider;
// "is_returning_user", written by the bootstrap on the first run; absent counts as false.
extern const Provider<bool> isReturningUserProvider;
// The carousel is due: not seen, and not an earlier installation's user.
extern const Provider<bool> shouldShowOnboardingProvider;

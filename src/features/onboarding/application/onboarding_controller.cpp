/*
 * Decides whether to show onboarding from two stored flags, each read as false when it was never
 * saved. The controller holds the first flag as observable state, and the last provider combines
 * it with the second.
 */
#include "features/onboarding/application/onboarding_controller.h"

#include "core/providers/app_providers.h"
#include "core/storage/preferences.h"
#include "core/utils/app_constants.h"

// The preference is read once, at construction; later changes to the state are not written back
// here.
OnboardingController::OnboardingController(const Preferences &prefs)
    : ValueNotifier<bool>(prefs.getBool(StorageKey::OnboardingSeen).value_or(false))
{}

const NotifierProvider<OnboardingController> onboardingControllerProvider(
    QStringLiteral("onboardingControllerProvider"), [](ProviderRef &ref) {
        return std::make_shared<OnboardingController>(*ref.watch(sharedPrefsProvider));
    });

const Provider<bool>
    isReturningUserProvider(QStringLiteral("isReturningUserProvider"), [](ProviderRef &ref) {
        return ref.watch(sharedPrefsProvider)->getBool(StorageKey::IsReturningUser).value_or(false);
    });

// True only if both flags are false, so a fresh install shows onboarding, while a returning user
// skips it even with the seen flag unset.
const Provider<bool>
    shouldShowOnboardingProvider(QStringLiteral("shouldShowOnboardingProvider"),
                                 [](ProviderRef &ref) {
                                     return !ref.watch(onboardingControllerProvider)->state()
                                            && !ref.watch(isReturningUserProvider);
                                 });

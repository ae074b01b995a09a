/*
 * Keeps the session in one notifier and derives two narrower values from it, the user and the
 * restored flag. Both derived providers watch that notifier, so a state published there reaches
 * them without further calls.
 */
#include "core/providers/session_providers.h"

const NotifierProvider<AuthSessionNotifier>
    authControllerProvider(QStringLiteral("authControllerProvider"), [](ProviderRef &) {
        // Without a sign-in controller there is nobody to restore: restored, signed out.
        return std::make_shared<AuthSessionNotifier>(AuthSessionState{std::nullopt, true});
    });

const Provider<std::optional<DirectusUser>>
    signedInUserProvider(QStringLiteral("signedInUserProvider"), [](ProviderRef &ref) {
        return ref.watch(authControllerProvider)->state().user;
    });

const Provider<bool>
    bootstrappedProvider(QStringLiteral("bootstrappedProvider"), [](ProviderRef &ref) {
        return ref.watch(authControllerProvider)->state().restored;
    });

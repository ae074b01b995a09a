#pragma once

#include "foundation/models/directus_user.h"
#include "application/core/providers/provider_container.h"

#include <exception>
#include <memory>
#include <optional>

class AuthController;
class AuthRepository;
class DemoModeController;
enum class DemoPackage;

// What the rest of the application reads of the session: the signed-in user, whether the session
// has been restored at start-up, a running sign-in or sign-out, and its failure.
struct AuthSessionState
{
    std::optional<DirectusUser> user;
    bool restored = false;
    bool loading = false;
    std::exception_ptr error = nullptr;
    // The user works on a session the server has not confirmed.
    bool offline = false;
    // Successful sign-ins with e-mail and password.
    int interactiveLogins = 0;

    bool operator==(const AuthSessionState &) const = default;
};

class AuthSessionNotifier : public ValueNotifier<AuthSessionState>
{
public:
    explicit AuthSessionNotifier(AuthSessionState initial = {})
        : ValueNotifier<AuthSessionState>(std::move(initial))
    {}
};

extern const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;
extern const NotifierProvider<DemoModeController> demoPackageProvider;
extern const Provider<bool> demoModeProvider;

// One user's or tenant's: a new one at each change of account. What must not carry over to
// another account (the cart) watches it, so the session needs to know none of them.
struct AccountScope
{
};
extern const Provider<std::shared_ptr<const AccountScope>> accountScopeProvider;
// Built as an AuthController; tests may supply a bare notifier.
extern const NotifierProvider<AuthSessionNotifier> authControllerProvider;
// The controller behind authControllerProvider, or null when it was replaced by a bare notifier.
[[nodiscard]] std::shared_ptr<AuthController> authController(ProviderContainer &container);
// The signed-in user, or none.
extern const Provider<std::optional<DirectusUser>> signedInUserProvider;
extern const Provider<bool> bootstrappedProvider;
extern const Provider<bool> offlineSessionProvider;
extern const Provider<int> interactiveLoginSignalProvider;
// While alive, re-checks an offline session whenever the device comes back online.
extern const Provider<std::shared_ptr<QObject>> sessionRevalidatorProvider;

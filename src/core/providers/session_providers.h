#pragma once

#include "core/providers/provider_container.h"
#include "data/remote/directus_user.h"

#include <optional>

// What the rest of the application reads of the session: the signed-in user and whether the
// session has been restored at start-up. The sign-in controller publishes through it.
struct AuthSessionState
{
    std::optional<DirectusUser> user;
    bool restored = false;

    bool operator==(const AuthSessionState &) const = default;
};

class AuthSessionNotifier : public ValueNotifier<AuthSessionState>
{
public:
    explicit AuthSessionNotifier(AuthSessionState initial = {})
        : ValueNotifier<AuthSessionState>(std::move(initial))
    {
    }
};

extern const NotifierProvider<AuthSessionNotifier> authControllerProvider;
// The signed-in user, or none.
extern const Provider<std::optional<DirectusUser>> signedInUserProvider;
extern const Provider<bool> bootstrappedProvider;

#pragma once

#include "foundation/utils/json_fwd.h"

#include <QString>

// The token pair of a sign-in or refresh answer and the instant the access token expires.
struct AuthTokens
{
    // Used when the server gives no lifetime: 15 minutes.
    static constexpr qint64 DefaultLifetimeMs = 900000;

    QString accessToken;
    QString refreshToken;
    qint64 expiresAtMs = 0; // ms since the epoch

    bool operator==(const AuthTokens &) const = default;

    // From the "data" object of the answer: "access_token" and "refresh_token" must be text;
    // "expires" (ms, made whole) counts from the clock's now. Throws AppException otherwise.
    [[nodiscard]] static AuthTokens fromDirectus(const Json &data);
};

/*
 * Turns a sign-in answer into a token pair, checking the type of each field it reads and throwing
 * an exception that names the failing one. The server's relative lifetime is added to the local
 * clock to give an absolute expiry.
 */
#include "data/remote/auth_tokens.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"

#include <cmath>

namespace {

[[noreturn]] void wrongShape(const char *key)
{
    throw AppException(
        QStringLiteral("Jawaban masuk dari server tidak valid (%1).").arg(QLatin1String(key)));
}

QString requiredText(const Json &data, const char *key)
{
    const auto found = data.find(key);
    if (found == data.end() || !found->is_string())
        wrongShape(key);
    return found->get<QString>();
}

qint64 lifetimeMs(const Json &data)
{
    const auto found = data.find("expires");
    if (found == data.end() || found->is_null())
        return AuthTokens::DefaultLifetimeMs;
    if (found->is_number_integer())
        return found->get<qint64>();
    // A fraction is cut toward zero, so 1500.9 becomes 1500; infinity and NaN have no whole value
    // and are refused below, as is a number sent as text.
    if (found->is_number_float() && std::isfinite(found->get<double>()))
        return static_cast<qint64>(std::trunc(found->get<double>()));
    wrongShape("expires");
}

} // namespace

AuthTokens AuthTokens::fromDirectus(const Json &data)
{
    if (!data.is_object())
        wrongShape("data");
    AuthTokens tokens;
    tokens.accessToken = requiredText(data, "access_token");
    tokens.refreshToken = requiredText(data, "refresh_token");
    tokens.expiresAtMs = Clock::nowMs() + lifetimeMs(data);
    return tokens;
}

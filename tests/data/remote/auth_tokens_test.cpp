/*
 * Checks how a Directus login answer becomes a set of tokens with an absolute expiry time. The
 * clock is fixed, so the server's relative lifetime can be compared as an exact number, and
 * answers that lack a needed part or carry a wrong type must throw.
 */
#include "data/remote/auth_tokens.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"

#include <gtest/gtest.h>

namespace {

TEST(AuthTokensTest, ExpiryCountsTheServersLifetimeFromNow)
{
    // The clock is set in seconds while expiry is in milliseconds, so now is 1700000000000. One
    // hour adds 3600000 and gives 1700003600000, and a lifetime of 1000.9 is cut to 1000. Without
    // a lifetime, or with null, 900000 is added, which is 15 minutes.
    const ScopedFixedClock clock(1700000000);
    const struct
    {
        const char *name;
        const char *data;
        qint64 expiresAtMs;
    } cases[] = {
        {"one hour", R"({"access_token":"a","refresh_token":"r","expires":3600000})",
         1700003600000},
        {"fraction cut", R"({"access_token":"a","refresh_token":"r","expires":1000.9})",
         1700000001000},
        {"absent", R"({"access_token":"a","refresh_token":"r"})", 1700000900000},
        {"null", R"({"access_token":"a","refresh_token":"r","expires":null})", 1700000900000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AuthTokens tokens = AuthTokens::fromDirectus(Json::parse(c.data));
        EXPECT_EQ(tokens, (AuthTokens{QStringLiteral("a"), QStringLiteral("r"), c.expiresAtMs}));
    }
    EXPECT_THROW((void)AuthTokens::fromDirectus(Json::parse(R"({"access_token":"a"})")),
                 AppException);
    // A lifetime sent as text is refused and not converted, nor does it fall back to the 15
    // minutes used when it is absent.
    EXPECT_THROW((void)AuthTokens::fromDirectus(
                     Json::parse(R"({"access_token":"a","refresh_token":"r","expires":"9"})")),
                 AppException);
}

} // namespace

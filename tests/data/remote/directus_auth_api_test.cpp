#include "data/remote/directus_auth_api.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"

#include <gtest/gtest.h>

namespace {

class DirectusAuthApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A session is stored: the sign-in family must still go without it.
        tokens.save(QStringLiteral("lama"), 1, QStringLiteral("r-lama"));
    }

    FakeSecureStorage storage;
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    DirectusClient client{transport, tokens};
    DirectusAuthApi api{client};
};

TEST_F(DirectusAuthApiTest, LoginSendsTheCredentialsWithoutBearerAndReadsTheTokens)
{
    const ScopedFixedClock clock(1700000000);
    transport.setHandler([](const HttpRequest &) {
        return jsonResponse(
            200, {{"data", {{"expires", 900000}, {"refresh_token", "r"}, {"access_token", "a"}}}});
    });

    const AuthTokens signedIn = api.login(QStringLiteral(" sari@toko.id"), QStringLiteral(" pw "));

    EXPECT_EQ(signedIn, (AuthTokens{QStringLiteral("a"), QStringLiteral("r"), 1700000900000}));
    const HttpRequest sent = transport.requests().last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, QStringLiteral("/auth/login"));
    EXPECT_EQ(requestJson(sent), Json({{"email", " sari@toko.id"}, {"password", " pw "}}));
    EXPECT_TRUE(sent.header("Authorization").isEmpty());
}

TEST_F(DirectusAuthApiTest, PasswordResetSendsTheTrimmedAddressWithoutBearer)
{
    transport.setHandler([](const HttpRequest &) { return rawResponse(204, {}); });

    api.requestPasswordReset(QStringLiteral("  sari@toko.id "));

    const HttpRequest sent = transport.requests().last();
    EXPECT_EQ(sent.path, QStringLiteral("/auth/password/request"));
    EXPECT_EQ(requestJson(sent), Json({{"email", "sari@toko.id"}}));
    EXPECT_TRUE(sent.header("Authorization").isEmpty());
}

TEST_F(DirectusAuthApiTest, MeAsksForTheSessionFieldsWithTheBearer)
{
    transport.setHandler([](const HttpRequest &) {
        return jsonResponse(
            200,
            {{"data",
              {{"id", "u-1"}, {"email", "s@toko.id"}, {"subscription", "t-1"}, {"role", "r-1"}}}});
    });

    const DirectusUser user = api.me();

    EXPECT_EQ(user.id, QStringLiteral("u-1"));
    EXPECT_EQ(user.subscription, QStringLiteral("t-1"));
    const HttpRequest sent = transport.requests().last();
    EXPECT_EQ(sent.path, QStringLiteral("/users/me"));
    EXPECT_EQ(sent.query, QueryParams({{QStringLiteral("fields"),
                                        QStringLiteral("id,email,first_name,last_name,"
                                                       "subscription,role")}}));
    EXPECT_EQ(sent.header("Authorization"), "Bearer lama");
}

TEST_F(DirectusAuthApiTest, LogoutCarriesTheBearerAndIgnoresTheAnswer)
{
    transport.setHandler([](const HttpRequest &) { return rawResponse(204, "bukan json"); });

    api.logout(QStringLiteral("r-lama"));

    const HttpRequest sent = transport.requests().last();
    EXPECT_EQ(sent.path, QStringLiteral("/auth/logout"));
    EXPECT_EQ(requestJson(sent), Json({{"refresh_token", "r-lama"}}));
    EXPECT_EQ(sent.header("Authorization"), "Bearer lama");
}

TEST_F(DirectusAuthApiTest, AnswersOfTheWrongShapeFailTheConversion)
{
    for (const char *body : {R"({})", R"({"data":null})", R"({"data":{"id":9}})"}) {
        SCOPED_TRACE(body);
        transport.setHandler([body](const HttpRequest &) { return rawResponse(200, body); });
        EXPECT_THROW((void)api.me(), AppException);
    }
}

} // namespace

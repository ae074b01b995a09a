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

#include <chrono>
#include <vector>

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
    // The waits before a refused request is sent again, kept instead of slept, and the clock
    // they move on.
    std::vector<std::chrono::milliseconds> waits;
    std::chrono::steady_clock::time_point clock{};
    DirectusClient client{
        transport, tokens,
        RateLimitRetry{4, std::chrono::milliseconds(250), std::chrono::milliseconds(5000),
                       [this](std::chrono::milliseconds pause) {
                           waits.push_back(pause);
                           clock += pause;
                       },
                       [this] { return clock; }}};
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

// A busy server answers a crowd of sign-ins 429 with the wait it asks for: the person at the
// screen waits, so the sign-in is sent again after each wait, well past the tries another
// request gets.
TEST_F(DirectusAuthApiTest, ASignInAnswered429IsSentAgainAfterEachRetryAfter)
{
    using std::chrono::milliseconds;
    int answered = 0;
    transport.setHandler([&answered](const HttpRequest &) {
        if (++answered <= 8)
            return HttpResponse{429, "{}", {{"Retry-After", "2"}}};
        return jsonResponse(200, {{"data", {{"refresh_token", "r"}, {"access_token", "a"}}}});
    });

    const AuthTokens signedIn = api.login(QStringLiteral("sari@toko.id"), QStringLiteral("pw"));

    EXPECT_EQ(signedIn.accessToken, QStringLiteral("a"));
    EXPECT_EQ(transport.requestsTo(QStringLiteral("/auth/login")).size(), 9);
    EXPECT_EQ(waits, std::vector<milliseconds>(8, milliseconds(2000)));
}

// For up to the 30 s someone waits at the screen, and no longer: then the 429 reaches the page.
TEST_F(DirectusAuthApiTest, ASignInStillRefusedAfterThirtySecondsFails)
{
    using std::chrono::milliseconds;
    transport.setHandler([this](const HttpRequest &) {
        // Each answer takes a second of its own.
        clock += milliseconds(1000);
        return HttpResponse{429, "{}", {{"Retry-After", "3"}}};
    });

    try {
        (void)api.login(QStringLiteral("sari@toko.id"), QStringLiteral("pw"));
        ADD_FAILURE() << "signed in";
    } catch (const HttpException &error) {
        EXPECT_EQ(error.status(), 429);
    }

    // Sent at 0, 4, 8 ... 28 s (a second's answer and the 3 s asked each time); a ninth would
    // go at 32 s.
    EXPECT_EQ(transport.requestsTo(QStringLiteral("/auth/login")).size(), 8);
    EXPECT_EQ(waits, std::vector<milliseconds>(7, milliseconds(3000)));
    // Another request keeps its few tries.
    waits.clear();
    EXPECT_THROW((void)client.post(QStringLiteral("/items/Orders"), Json::object()), HttpException);
    EXPECT_EQ(waits.size(), 3U);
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

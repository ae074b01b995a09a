/*
 * Runs the registration API against a fake transport and checks the requests left there: the flow
 * path, the JSON body and, for registering, the method. The fixture chains storage, token store,
 * client and API, so a call on the API ends in the transport's record, which the tests read back.
 * The transport answers 200 with an empty object until a test replaces its handler.
 */
#include "data/remote/device_registration_api.h"

#include "foundation/utils/json.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"

#include <gtest/gtest.h>

namespace {

class DeviceRegistrationApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        transport.setHandler([](const HttpRequest &) { return jsonResponse(200, Json::object()); });
    }

    // Members are built top to bottom and destroyed in reverse, so each object must stay below the
    // ones it is given.
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    DirectusClient client{transport, tokens};
    DeviceRegistrationApi api{client, QStringLiteral("flow-reg"), QStringLiteral("flow-unreg")};
};

} // namespace

TEST_F(DeviceRegistrationApiTest, RegisterPostsTheDeviceUnchangedToItsFlow)
{
    const Json device = {
        {"installation_id", "i-1"}, {"token", "t"}, {"platform", "linux"}, {"locale", "id-ID"}};
    api.registerDevice(device);
    // Stops the test when nothing was sent, since first() needs a non-empty list.
    ASSERT_EQ(transport.requests().size(), 1);
    const HttpRequest sent = transport.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, QStringLiteral("/flows/trigger/flow-reg"));
    EXPECT_EQ(requestJson(sent), device);
}

TEST_F(DeviceRegistrationApiTest, UnregisterSendsTheTokenOnlyWhenThereIsOne)
{
    // An empty string counts as no token: both leave the key out of the body instead of sending it
    // blank.
    const struct
    {
        const char *name;
        std::optional<QString> token;
        Json body;
    } cases[] = {
        {"token", QStringLiteral("tok"), {{"installation_id", "i-1"}, {"token", "tok"}}},
        {"empty token", QString(), {{"installation_id", "i-1"}}},
        {"no token", std::nullopt, {{"installation_id", "i-1"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        api.unregisterDevice(QStringLiteral("i-1"), c.token);
        // One transport records all the rounds, so the current request is the last one.
        const HttpRequest sent = transport.requests().last();
        EXPECT_EQ(sent.path, QStringLiteral("/flows/trigger/flow-unreg"));
        EXPECT_EQ(requestJson(sent), c.body);
    }
}

TEST_F(DeviceRegistrationApiTest, AFlowTheBuildDoesNotNameIsNeverCalled)
{
    // Both flow names are empty, so each call must return quietly without sending a request.
    DeviceRegistrationApi unnamed{client, QString(), QString()};
    unnamed.registerDevice(Json{{"installation_id", "i-1"}});
    unnamed.unregisterDevice(QStringLiteral("i-1"), QStringLiteral("tok"));
    EXPECT_TRUE(transport.requests().isEmpty());
}

TEST_F(DeviceRegistrationApiTest, ServerFailuresReachTheCaller)
{
    transport.setHandler([](const HttpRequest &) { return rawResponse(503, "{}"); });
    EXPECT_THROW(api.registerDevice(Json::object()), HttpException);
    EXPECT_THROW(api.unregisterDevice(QStringLiteral("i-1"), std::nullopt), HttpException);
}

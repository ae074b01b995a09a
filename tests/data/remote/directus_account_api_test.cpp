/*
 * Checks the account calls against a fake transport: which request each one sends, and whether an
 * answer becomes a subscription record, an empty optional or an exception. A test sets the answer
 * first, calls the API, then reads the request back from the transport.
 */
#include "data/remote/directus_account_api.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"

#include <gtest/gtest.h>

namespace {

class DirectusAccountApiTest : public ::testing::Test
{
protected:
    // Makes each later request answer 200 with this body until the next call. The handler keeps
    // its own copy, because it runs after this method has returned and the caller's temporary is
    // gone.
    void answer(const Json &body)
    {
        transport.setHandler([body](const HttpRequest &) { return jsonResponse(200, body); });
    }

    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    DirectusClient client{transport, tokens};
    DirectusAccountApi api{client};
};

} // namespace

TEST_F(DirectusAccountApiTest, SubscriptionInfoReadsTheTenantRecord)
{
    answer({{"data",
             {{"business_name", "Toko Maju"}, {"package", "Pro"}, {"has_cloud_migration", true}}}});
    const std::optional<SubscriptionInfo> info = api.subscriptionInfo(QStringLiteral("t-1"));
    ASSERT_EQ(transport.requests().size(), 1);
    const HttpRequest sent = transport.requests().first();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, QStringLiteral("/items/Subscriptions/t-1"));
    // The whole query is compared, so a new field in the record also has to be added here, in the
    // order the API asks for it.
    const QueryParams fields{
        {QStringLiteral("fields"), QStringLiteral("business_name,package,has_cloud_migration")}};
    EXPECT_EQ(sent.query, fields);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->businessName, QStringLiteral("Toko Maju"));
    EXPECT_TRUE(info->isPro());
    EXPECT_TRUE(info->hasCloudMigration);
}

TEST_F(DirectusAccountApiTest, SubscriptionInfoAnswers)
{
    // Null data means no record, while an empty object is a record that is not pro. The flag has
    // to be a JSON boolean: the text "true" reads as false.
    const struct
    {
        const char *name;
        Json body;
        bool present;
        bool pro;
        bool migrated;
    } cases[] = {
        {"no record", {{"data", nullptr}}, false, false, false},
        {"migration as text",
         {{"data", {{"package", "Pro"}, {"has_cloud_migration", "true"}}}},
         true,
         true,
         false},
        {"other package", {{"data", {{"package", "Lite"}}}}, true, false, false},
        {"no package", {{"data", Json::object()}}, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.body);
        const std::optional<SubscriptionInfo> info = api.subscriptionInfo(QStringLiteral("t-1"));
        ASSERT_EQ(info.has_value(), c.present);
        // Without a record there is nothing to dereference, so the last two columns of that row go
        // unchecked.
        if (!info)
            continue;
        EXPECT_EQ(info->isPro(), c.pro);
        EXPECT_EQ(info->hasCloudMigration, c.migrated);
    }
}

TEST_F(DirectusAccountApiTest, ARecordOfAnotherShapeIsAFailedRead)
{
    // Read as a lite record it would replace the stored one and switch the mode.
    answer({{"data", Json::array({"Pro"})}});
    // An array is neither a record nor null, so it must throw and not come back as an empty
    // optional.
    EXPECT_THROW((void)api.subscriptionInfo(QStringLiteral("t-1")), AppException);
}

TEST_F(DirectusAccountApiTest, ProfileAndPasswordPatchTheSignedInUser)
{
    answer(Json::object());
    api.updateProfile(QStringLiteral("a@b.co"), QStringLiteral("Budi"));
    api.updatePassword(QStringLiteral("rahasia"));
    // Guards the at(0) and at(1) below, which rely on requests being kept in call order.
    ASSERT_EQ(transport.requests().size(), 2);
    for (const HttpRequest &sent : transport.requests()) {
        EXPECT_EQ(sent.method, "PATCH");
        EXPECT_EQ(sent.path, QStringLiteral("/users/me"));
    }
    // The address is passed first and the name second, so swapped arguments would show up here.
    EXPECT_EQ(requestJson(transport.requests().at(0)),
              Json({{"first_name", "Budi"}, {"email", "a@b.co"}}));
    EXPECT_EQ(requestJson(transport.requests().at(1)), Json({{"password", "rahasia"}}));
}

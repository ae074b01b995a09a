/*
 * Tests how the push service asks for permission, registers a device and removes it again. The
 * service runs over a real registration API and client, with a fake transport below them, so the
 * checks look at the requests that would leave the device. Tests first set the user, branch,
 * preferences or platform answers and then call build(), which creates the service and initializes
 * it. The service answers with futures, which have to be settled before a result, a request or an
 * analytics event is checked.
 */
#include "application/core/notifications/push_notification_service.h"

#include "foundation/storage/memory_preferences.h"
#include "foundation/utils/json.h"
#include "data/remote/device_registration_api.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "application/core/notifications/push_preference_controller.h"
#include "support/fake_http_transport.h"
#include "support/fake_push_platform.h"
#include "support/fake_secure_storage.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns nothing because the ASSERT macros need a void function. A timeout therefore leaves only
// this helper, and the test itself goes on.
template<typename T>
void settle(const QFuture<T> &future)
{
    ASSERT_TRUE(waitUntil([&future] { return future.isFinished(); }));
}

const DirectusUser kUser{QStringLiteral("u-1"), {}, {}, {}, QStringLiteral("t-1"), {}};

// The push service over a scripted cloud server and a fake (or the desktop's) push platform.
class PushNotificationServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        transport.setHandler([](const HttpRequest &) { return jsonResponse(200, Json::object()); });
    }

    // Makes a new service on each call, while the preferences, analytics and transport stay the
    // same. What one service stored or sent is still there for the next one.
    void build(bool notificationsGranted, bool desktopMessaging = false)
    {
        std::shared_ptr<PushMessagingClient> client = fakeMessaging;
        if (desktopMessaging)
            client = std::make_shared<DesktopPushMessagingClient>();
        service = std::make_shared<PushNotificationService>(
            api, prefs, analytics, std::make_shared<FakeNotificationCenter>(notificationsGranted),
            [client] { return client; },
            PushDeviceInfo{QStringLiteral("linux"), QStringLiteral("1.0.0"), QStringLiteral("7"),
                           QStringLiteral("id-ID")});
        // User and branch are passed as callbacks that look at the fixture's fields when called,
        // so a test may change them after build() as well.
        service->initialize([](const AppNotificationPayload &) {}, [this] { return user; },
                            [this] { return branch; });
    }

    QList<HttpRequest> registrations() const
    {
        return transport.requestsTo(QStringLiteral("/flows/trigger/register-flow"));
    }

    // From here on the order of the members matters: the token store refers to the storage and the
    // queue, the client to the transport and the tokens, and the API to the client. Each has to be
    // declared after what it refers to.
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    DirectusClient client{transport, tokens};
    std::shared_ptr<DeviceRegistrationApi> api = std::make_shared<DeviceRegistrationApi>(
        client, QStringLiteral("register-flow"), QStringLiteral("unregister-flow"));
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<FakePushMessagingClient> fakeMessaging =
        std::make_shared<FakePushMessagingClient>();
    // Empty until build() has run.
    std::shared_ptr<PushNotificationService> service;
    std::optional<DirectusUser> user = kUser;
    std::optional<QString> branch;
};

} // namespace

TEST_F(PushNotificationServiceTest, DesktopRefusesPushAndSwitchingOffStillUnregisters)
{
    build(false, true);
    PushPreferenceController preference(service);

    const QFuture<bool> on = preference.setEnabled(true);
    settle(on);
    EXPECT_FALSE(on.result());
    EXPECT_FALSE(preference.state());
    // Accepts both a missing key and a stored false, as a refusal need not write anything.
    // Switching off below has to store false explicitly.
    EXPECT_EQ(prefs->getBool(QStringLiteral("push_notifications_enabled")).value_or(false), false);
    EXPECT_EQ(analytics->events(), (QStringList{QStringLiteral("notification_permission_prompted"),
                                                QStringLiteral("notification_permission_result")}));
    // Index 1 is the second event, the one that carries the result of the prompt.
    EXPECT_EQ(analytics->parametersOf(1).value(QStringLiteral("status")), QStringLiteral("denied"));
    EXPECT_TRUE(registrations().isEmpty());

    const QFuture<bool> off = preference.setEnabled(false);
    settle(off);
    EXPECT_TRUE(off.result());
    EXPECT_EQ(prefs->getBool(QStringLiteral("push_notifications_enabled")), false);
    // Without a token the removal names the installation alone.
    const QList<HttpRequest> removals =
        transport.requestsTo(QStringLiteral("/flows/trigger/unregister-flow"));
    ASSERT_EQ(removals.size(), 1);
    const Json body = requestJson(removals.first());
    // Exactly one key: a token entry, even an empty one, would fail here.
    EXPECT_EQ(body.size(), 1u);
    // The removal has to name the same id that is kept in the preferences, or the server could not
    // match it to this installation.
    EXPECT_EQ(body["installation_id"].get<QString>(),
              prefs->getString(QStringLiteral("push_installation_id")));
}

TEST_F(PushNotificationServiceTest, SwitchingOnRegistersTheSignedInUsersBranch)
{
    branch = QStringLiteral("b-9");
    build(true);
    PushPreferenceController preference(service);

    const QFuture<bool> on = preference.setEnabled(true);
    settle(on);
    EXPECT_TRUE(on.result());
    EXPECT_TRUE(preference.state());
    EXPECT_TRUE(fakeMessaging->autoInit);
    EXPECT_EQ(analytics->parametersOf(1).value(QStringLiteral("status")),
              QStringLiteral("authorized"));
    ASSERT_EQ(registrations().size(), 1);
    const Json body = requestJson(registrations().first());
    const QString installation =
        prefs->getString(QStringLiteral("push_installation_id")).value_or(QString());
    // A missing id would have become an empty string above, so this also proves that one was
    // stored.
    EXPECT_EQ(installation.size(), 36);
    // Compares the whole body, so an additional or a missing field fails too. The branch comes
    // from the callback given to initialize().
    EXPECT_EQ(body, (Json{{"installation_id", installation},
                          {"token", "token-1"},
                          {"platform", "linux"},
                          {"app_version", "1.0.0"},
                          {"build_number", "7"},
                          {"locale", "id-ID"},
                          {"branch_id", "b-9"}}));
}

TEST_F(PushNotificationServiceTest, PermissionNeedsBothAnswers)
{
    const struct
    {
        const char *name;
        // The answer for local notices; the status below it is the answer of the messaging
        // platform. Permission is granted when this is true and the status is Authorized or
        // Provisional.
        bool center;
        PushAuthorizationStatus status;
        bool granted;
    } cases[] = {
        {"both yes", true, PushAuthorizationStatus::Authorized, true},
        {"provisional", true, PushAuthorizationStatus::Provisional, true},
        {"platform undecided", true, PushAuthorizationStatus::NotDetermined, false},
        {"local notices refused", false, PushAuthorizationStatus::Authorized, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the service is built and asked, so that it sees the answer of this row.
        fakeMessaging->status = c.status;
        build(c.center);
        const QFuture<bool> answer = service->requestPermission();
        settle(answer);
        EXPECT_EQ(answer.result(), c.granted);
    }
}

TEST_F(PushNotificationServiceTest, RegistrationKeepsOneInstallationAndLeavesOutAnEmptyBranch)
{
    prefs->setBool(QStringLiteral("push_notifications_enabled"), true);
    build(true);
    const struct
    {
        const char *name;
        std::optional<QString> branch;
        bool hasKey;
    } cases[] = {{"a branch", QStringLiteral("b-1"), true},
                 {"empty", QString(), false},
                 {"none", std::nullopt, false}};
    // All rows share one service and one set of preferences, which is what lets the check after
    // the loop compare the installation id of the first and the last registration.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        settle(service->syncForUser(c.branch));
        const Json body = requestJson(registrations().last());
        // An empty branch is left out of the body like a missing one, and not sent as an empty
        // string.
        EXPECT_EQ(body.contains("branch_id"), c.hasKey);
    }
    ASSERT_EQ(registrations().size(), 3);
    EXPECT_EQ(requestJson(registrations().first())["installation_id"],
              requestJson(registrations().last())["installation_id"]);
}

TEST_F(PushNotificationServiceTest, NothingIsSentWhilePushIsOffOrWithoutAToken)
{
    build(true);
    // The preference has never been set here, and that counts as off.
    settle(service->syncCurrentUser());
    settle(service->syncForUser(QStringLiteral("b-2")));
    EXPECT_TRUE(registrations().isEmpty());

    prefs->setBool(QStringLiteral("push_notifications_enabled"), true);
    // Push is now on, so the empty token is the only thing left that can hold the registration
    // back.
    fakeMessaging->currentToken = QString();
    settle(service->syncForUser(QStringLiteral("b-2")));
    EXPECT_TRUE(registrations().isEmpty());
    // No installation id is made for a registration that is not sent, and no failure is recorded
    // for it either.
    EXPECT_FALSE(prefs->contains(QStringLiteral("push_installation_id")));
    EXPECT_TRUE(analytics->events().isEmpty());
}

TEST_F(PushNotificationServiceTest, AFailedRegistrationIsRecordedAndAFailedRemovalIgnored)
{
    prefs->setBool(QStringLiteral("push_notifications_enabled"), true);
    transport.setHandler([](const HttpRequest &) { return rawResponse(500, "{}"); });
    build(true);

    // The future still finishes when the server answers 500; the failure shows up as an analytics
    // event.
    settle(service->syncCurrentUser());
    EXPECT_EQ(registrations().size(), 1);
    EXPECT_EQ(analytics->events(), QStringList{QStringLiteral("push_registration_failed")});

    settle(service->unregisterCurrentDevice());
    // The local token is deleted although the server refused the removal, so a failing server does
    // not keep push alive on the device.
    EXPECT_EQ(fakeMessaging->deletedTokens, 1);
    const Json removal =
        requestJson(transport.requestsTo(QStringLiteral("/flows/trigger/unregister-flow")).first());
    // The request still names the token, so it has to be read before it is deleted.
    EXPECT_EQ(removal["token"], "token-1");
}

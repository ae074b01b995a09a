/*
 * Drives a PushNotificationLifecycle over a provider container whose session, branch, messaging
 * client and HTTP transport are all held by the test. Each test changes one or more of these
 * inputs and then reads the effect at one of two ends: the requests the transport recorded for the
 * register flow, or the locations the navigation callback collected, with a payload that cannot be
 * opened yet left in the pending provider. Registrations go out on workers and have to be waited
 * for, while navigation is checked as soon as the triggering call returns. The overrides have to
 * be in place before start() builds the lifecycle.
 */
#include "ui/app/push_notification_lifecycle.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/utils/json.h"
#include "application/core/notifications/push_notification_providers.h"
#include "support/fake_http_transport.h"
#include "support/fake_push_platform.h"
#include "support/fake_secure_storage.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using BranchNotifier = ValueNotifier<std::optional<QString>>;
// Feeds operationalBranchProvider in the fixture. Until a test sets a value here, registrations
// carry no branch_id.
const NotifierProvider<BranchNotifier>
    testBranchProvider(QStringLiteral("testBranchProvider"),
                       [](ProviderRef &) { return std::make_shared<BranchNotifier>(); });

DirectusUser user(const char *id, const char *tenant)
{
    // The fields are filled by position: the id is the first and the tenant the fifth, so a change
    // in the member order of DirectusUser has to be followed here.
    return {QString::fromLatin1(id), {}, {}, {}, QString::fromLatin1(tenant), {}};
}

// The lifecycle over a container whose session, branch and push platform the test drives.
class PushNotificationLifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Whatever the address, the reply is 200 with an empty object, so a registration shows in
        // the recorded requests and not in an answer.
        transport->setHandler(
            [](const HttpRequest &) { return jsonResponse(200, Json::object()); });
        prefs->setBool(QStringLiteral("push_notifications_enabled"), true);
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        container.overrideWithValue<std::shared_ptr<AnalyticsService>>(analyticsProvider,
                                                                       analytics);
        container.overrideWithValue<std::shared_ptr<SecureStorage>>(
            secureStorageProvider, std::make_shared<FakeSecureStorage>(sessionTokens()));
        container.overrideWithValue<std::shared_ptr<HttpTransport>>(httpTransportProvider,
                                                                    transport);
        CloudSettings settings;
        // This id becomes the last part of the path that registrations() counts.
        settings.deviceRegisterFlowId = QStringLiteral("register-flow");
        settings.deviceUnregisterFlowId = QStringLiteral("unregister-flow");
        container.overrideWithValue(cloudSettingsProvider, settings);
        container.overrideWithValue<std::shared_ptr<NotificationCenter>>(
            notificationCenterProvider, std::make_shared<FakeNotificationCenter>(true));
        // The factory hands out the client the fixture keeps, so a signal emitted by open() comes
        // from the very object the service listens to.
        container.overrideWithValue<PushNotificationService::MessagingFactory>(
            pushMessagingFactoryProvider, [client = messaging] { return client; });
        container.overrideWithValue(authControllerProvider, session);
        // Watching, rather than reading once, makes a set() on the test's notifier reach whoever
        // follows the branch.
        container.overrideWith<std::optional<QString>>(
            operationalBranchProvider,
            [](ProviderRef &ref) { return ref.watch(testBranchProvider)->state(); });
    }

    void start()
    {
        lifecycle = std::make_unique<PushNotificationLifecycle>(
            container, [this](const QString &location) { visited << location; });
    }

    int registrations() const
    {
        // Counts from the start of the test, not since the last call, so the expected numbers only
        // grow.
        return transport->requestsTo(QStringLiteral("/flows/trigger/register-flow")).size();
    }

    // Registrations go out on workers: wait until `count` have arrived.
    void expectRegistrations(int count)
    {
        // Waiting for at least `count`, draining the pool and only then comparing exactly also
        // catches a surplus request: after a session refresh the first wait ends at once, as one
        // request is already there, and a second would show after the drain.
        EXPECT_TRUE(waitUntil([&] { return registrations() >= count; }));
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_EQ(registrations(), count);
    }

    void open(AppNotificationTarget target, std::optional<QString> tenant)
    {
        // The tests look at `visited` and pending() right after this returns, so the payload has
        // to be handled within the emit.
        Q_EMIT messaging->opened(AppNotificationPayload{target, std::move(tenant)});
    }

    std::optional<AppNotificationPayload> pending()
    {
        return container.read(pendingNotificationProvider)->state();
    }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<FakeHttpTransport> transport = std::make_shared<FakeHttpTransport>();
    std::shared_ptr<FakePushMessagingClient> messaging =
        std::make_shared<FakePushMessagingClient>();
    std::shared_ptr<AuthSessionNotifier> session =
        std::make_shared<AuthSessionNotifier>(AuthSessionState{{}, true});
    ProviderContainer container;
    // Declared after the container it works over, so it is destroyed first.
    std::unique_ptr<PushNotificationLifecycle> lifecycle;
    QStringList visited;
};

} // namespace

TEST_F(PushNotificationLifecycleTest, RegistersOncePerNewUserAndOnBranchChanges)
{
    start();
    session->set({user("u-1", "t-1"), true});
    expectRegistrations(1);
    DirectusUser refreshed = user("u-1", "t-1"); // the same user again: a session refresh
    // Only the email differs, so the unchanged id has to be what holds back a second registration.
    refreshed.email = QStringLiteral("baru@contoh.id");
    session->set({refreshed, true});
    expectRegistrations(1);
    session->set({user("u-2", "t-1"), true});
    expectRegistrations(2);
    EXPECT_FALSE(requestJson(transport->requests().last()).contains("branch_id"));

    container.read(testBranchProvider)->set(QStringLiteral("b-5"));
    expectRegistrations(3);
    EXPECT_EQ(requestJson(transport->requests().last())["branch_id"], "b-5");
}

TEST_F(PushNotificationLifecycleTest, NoRegistrationOnABranchChangeWhilePushIsOff)
{
    prefs->setBool(QStringLiteral("push_notifications_enabled"), false);
    session->set({user("u-1", "t-1"), true});
    start();
    container.read(testBranchProvider)->set(QStringLiteral("b-5"));
    // Watched over a span of time, because a registration would arrive late from a worker and a
    // single look could miss it.
    EXPECT_TRUE(staysFalse([this] { return registrations() > 0; }));
}

TEST_F(PushNotificationLifecycleTest, OpenedNotificationsGoToTheirPageOnlyForTheSignedInTenant)
{
    session->set({user("u-1", "t-1"), true});
    start();
    const struct
    {
        const char *name;
        AppNotificationTarget target;
        std::optional<QString> tenant;
        QStringList visited;
    } cases[] = {
        {"same tenant",
         AppNotificationTarget::Jobs,
         QStringLiteral("t-1"),
         {QStringLiteral("/jobsPage")}},
        {"another tenant", AppNotificationTarget::Stock, QStringLiteral("t-2"), {}},
        {"no tenant named",
         AppNotificationTarget::SyncStatus,
         std::nullopt,
         {QStringLiteral("/syncStatusPage")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The callback appends, so the location of the case before would otherwise still be in the
        // list.
        visited.clear();
        open(c.target, c.tenant);
        EXPECT_EQ(visited, c.visited);
        // This holds for the refused tenant too: its notification is dropped, not kept for a later
        // sign-in.
        EXPECT_EQ(pending(), std::nullopt);
    }
}

TEST_F(PushNotificationLifecycleTest, ANotificationOpenedEarlyWaitsForRestoreAndSignIn)
{
    // With the second value false the session counts as not restored yet, which differs from
    // restored without a user below.
    session->set({std::nullopt, false});
    start();
    open(AppNotificationTarget::SelfOrderInbox, QStringLiteral("t-1"));
    session->set({std::nullopt, true}); // restored, nobody signed in
    EXPECT_TRUE(visited.isEmpty());
    EXPECT_TRUE(pending().has_value());

    session->set({user("u-1", "t-1"), true});
    EXPECT_EQ(visited, QStringList{QStringLiteral("/selfOrderInboxPage")});
    EXPECT_EQ(pending(), std::nullopt);
}

/*
 * Builds a provider container in which storage, databases, transport, session and connectivity are
 * replaced by in-memory or scripted ones. The constructor installs the overrides before anything
 * is read from the container, and the test then drives it through the helpers or the public
 * members. Those members are the same objects the container was given, so a test can script an
 * answer or inspect a row on its own side and the code under test meets it. Mode, direct access
 * and online state come from switch providers that the overrides watch.
 */
#pragma once

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/sync/mirror_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/storage/memory_secure_storage.h"
#include "data/local/app_database.h"
#include "data/local/attachment_storage.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_signals.h"
#include "data/sync/sync_store.h"
#include "application/core/notifications/push_notification_providers.h"
#include "support/fake_http_transport.h"
#include "support/fake_push_platform.h"
#include "support/test_database.h"
#include "support/fake_secure_storage.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

inline DirectusUser userOf(const char *id, const std::optional<QString> &tenant)
{
    // Fields not set here keep their defaults; passing no tenant gives a user without a
    // subscription.
    DirectusUser user;
    user.id = QString::fromLatin1(id);
    user.subscription = tenant;
    return user;
}

// Switches the tests flip after the first read.
inline const NotifierProvider<ValueNotifier<AppMode>>
    testModeProvider(QStringLiteral("testModeProvider"), [](ProviderRef &) {
        // Starts in Pro; setMode changes it later through the container.
        return std::make_shared<ValueNotifier<AppMode>>(AppMode::Pro);
    });
// Starts true. A test flips it by reading this provider from the container and setting its
// notifier.
inline const NotifierProvider<ValueNotifier<bool>>
    testDirectProvider(QStringLiteral("testDirectProvider"),
                       [](ProviderRef &) { return std::make_shared<ValueNotifier<bool>>(true); });
inline const NotifierProvider<ValueNotifier<bool>>
    testOnlineProvider(QStringLiteral("testOnlineProvider"),
                       [](ProviderRef &) { return std::make_shared<ValueNotifier<bool>>(true); });

// A signed-in session in a container whose cloud is the scripted transport.
struct CloudSessionContainer
{
    // By default user "u1" of tenant "t1" is signed in; pass std::nullopt to start with nobody.
    explicit CloudSessionContainer(std::optional<DirectusUser> user = userOf("u1",
                                                                             QStringLiteral("t1")))
    {
        // The interface type is spelled out because the member points to the derived class, while
        // the provider holds the interface.
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        container.overrideWithValue<std::shared_ptr<SecureStorage>>(
            secureStorageProvider, std::make_shared<FakeSecureStorage>(sessionTokens()));
        container.overrideWithValue<std::shared_ptr<HttpTransport>>(httpTransportProvider,
                                                                    transport);
        container.overrideWithValue<std::shared_ptr<NotificationCenter>>(notificationCenterProvider,
                                                                         notices);
        container.overrideWithValue(syncDatabaseProvider, syncDb);
        container.overrideWithValue(attachmentStorageProvider,
                                    std::make_shared<AttachmentStorage>(documents.path()));
        // The application database and the sync database are separate connections, so rows laid in
        // one do not appear in the other.
        container.overrideWithValue(appDatabaseProvider,
                                    std::make_shared<AppDatabase>(TestDatabase::openConnection()));
        // The user is captured by value, since the builder runs when the provider is first read,
        // possibly after the constructor has returned.
        container.overrideWith<std::shared_ptr<AuthSessionNotifier>>(
            authControllerProvider, [user](ProviderRef &) {
                return std::make_shared<AuthSessionNotifier>(AuthSessionState{user, true});
            });
        // Watching the switch, rather than reading it once, is what lets a later setMode reach
        // providers that depend on the mode.
        container.overrideWith<AppMode>(
            appModeProvider, [](ProviderRef &ref) { return ref.watch(testModeProvider)->state(); });
        container.overrideWith<bool>(cloudDirectProvider, [](ProviderRef &ref) {
            return ref.watch(testDirectProvider)->state();
        });
        container.overrideWith<bool>(isOnlineProvider, [](ProviderRef &ref) {
            return ref.watch(testOnlineProvider)->state();
        });
        container.overrideWithValue<std::optional<QString>>(operationalBranchProvider,
                                                            QStringLiteral("B1"));
        // Default answers: a GET finds an empty list, and any other method gets the id "cloud-1".
        // Two creates therefore receive the same id; a test that needs distinct ids, rows or
        // refusals sets its own handler on the transport.
        transport->setHandler([](const HttpRequest &request) {
            if (request.method == "GET")
                return jsonResponse(200, {{"data", Json::array()}});
            return jsonResponse(200, {{"data", {{"id", "cloud-1"}}}});
        });
    }

    void setMode(AppMode mode) { container.read(testModeProvider)->set(mode); }
    void signIn(std::optional<DirectusUser> user)
    {
        // Sets a new state on the existing notifier instead of replacing it, so those holding it
        // see the change. The stored tokens stay as they were, even when the user is std::nullopt.
        container.read(authControllerProvider)->set({std::move(user), true});
    }
    [[nodiscard]] int collectionRevision(const char *collection)
    {
        // Gives the count at this moment; read it before and after an action to tell whether the
        // collection was marked as changed.
        return container.read(collectionRevisionProvider(QString::fromLatin1(collection)))->state();
    }

    // Declared first so that it is destroyed last: the folder is removed after the container that
    // uses its path is gone.
    QTemporaryDir documents;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<FakeHttpTransport> transport = std::make_shared<FakeHttpTransport>();
    std::shared_ptr<FakeNotificationCenter> notices =
        std::make_shared<FakeNotificationCenter>(true);
    // SQLite gives each ":memory:" connection a database of its own, so every fixture starts empty
    // and shares nothing with another.
    std::shared_ptr<SyncDatabase> syncDb = std::make_shared<SyncDatabase>(
        std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    // Works on the same database as the container's sync code. It takes a reference to syncDb, so
    // it must stay declared below it.
    SyncStore store{*syncDb};
    // Last member, hence destroyed first, while the databases, transport and folder its providers
    // use still exist.
    ProviderContainer container;
};

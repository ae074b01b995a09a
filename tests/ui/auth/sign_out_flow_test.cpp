/*
 * Drives the sign-out and demo-start flows through their real dialogs and checks what the user is
 * asked before unsent changes or shop records are lost. Each test builds a Device, queues outbox
 * rows or inserts records, calls the flow and clicks the buttons that appear on the device's page.
 * The outcome is read from the session state, the rows left in the outbox and the creations the
 * scripted cloud took. Dialogs and session changes arrive through the event loop, so tests wait
 * for them instead of reading at once.
 */
#include "ui/auth/sign_out_flow.h"

#include "foundation/utils/json.h"
#include "application/pro/cloud_migration_providers.h"
#include "application/core/session/auth_controller.h"
#include "application/core/database/local_reset_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "data/sync/local_reset_service.h"
#include "data/sync/sync_database.h"
#include "data/local/attachment_storage.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_source_list.h"
#include "data/sync/sync_store.h"
#include "application/common/locale_controller.h"
#include "support/auth_stores.h"
#include "support/fake_http_transport.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QLabel>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Wraps an object in a shared_ptr that owns nothing: the aliasing constructor takes an empty
// owner, so no copy ever deletes the object. The object must therefore outlive every copy, which
// the member order in Device provides for.
template<typename T>
std::shared_ptr<T> borrowed(T &object)
{
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

DirectusUser owner()
{
    DirectusUser user;
    // The ids recur in the saved tokens ("u1") and in the scope given to SyncService ("t1", "u1").
    // They have to stay equal, so that the session, the user and the sync service speak of the
    // same shop.
    user.id = QStringLiteral("u1");
    user.email = QStringLiteral("pemilik@toko.id");
    user.subscription = QStringLiteral("t1");
    return user;
}

// A signed-in pro owner with a page on screen, an outbox, shop data and a scripted cloud that
// takes every new customer while online.
struct Device : AuthStores<FakeHttpTransport>
{
    Device()
    {
        // The order of the branches matters. The auth and user paths are answered before the
        // online check, so going offline stops only the sync traffic, and a sign-out or demo login
        // still gets its reply.
        transport.setHandler([this](const HttpRequest &request) -> HttpResponse {
            if (request.path.startsWith(QStringLiteral("/auth/")))
                return request.path == QStringLiteral("/auth/login")
                           ? jsonResponse(200, {{"data",
                                                 {{"access_token", "demo"},
                                                  {"refresh_token", "demo-r"},
                                                  {"expires", 900000}}}})
                           : rawResponse(204, {});
            if (request.path == QStringLiteral("/users/me"))
                return jsonResponse(200, {{"data", owner().toJson()}});
            // Thrown as a connection failure, not answered with an error status, so the sender
            // sees a lost link and not a refusal by the server.
            if (!online)
                throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("offline"));
            // Reads bring back an empty list, so a sync run adds no records of its own and only
            // the queued changes count.
            if (request.method == "GET")
                return jsonResponse(200, {{"data", Json::array()}});
            // Whatever is not a read counts as a creation and gets a fresh id: the first is
            // "cloud-1", the second "cloud-2".
            ++created;
            return jsonResponse(200, {{"data", {{"id", "cloud-" + std::to_string(created)}}}});
        });
        // The wipe goes through runAsync because it touches the sync database, which has to stay
        // off the GUI thread.
        hooks.wipeLocal = [this] { return runAsync([this] { reset.wipeAll(); }); };
        // Only wipes and seeds nothing, so a started demo shows up in the session and the login
        // requests, not in new records.
        hooks.resetAndSeedDemo = [this](const DirectusUser &) {
            return runAsync([this] { reset.wipeAll(); });
        };
        hooks.demoAccount = [](DemoPackage) {
            return std::make_pair(QStringLiteral("lite@demo.id"), QStringLiteral("demo"));
        };
        // Tokens and cached user are stored before the controller provider is read, so the
        // controller finds a session to restore and the device starts signed in without a login
        // request.
        tokens->save(QStringLiteral("access"), 4102444800000, QStringLiteral("refresh"),
                     QStringLiteral("u1"));
        cache->saveUser(owner());
        auto locale = std::make_shared<LocaleController>(prefs);
        // Fixes the language to Indonesian, because the tests compare whole sentences.
        locale->setLocale(QStringLiteral("id"));
        container.overrideWithValue(localeControllerProvider, locale);
        container.overrideWithValue(syncStoreProvider, borrowed(store));
        container.overrideWithValue(localResetServiceProvider, borrowed(reset));
        container.overrideWithValue(syncServiceProvider, borrowed(service));
        container.overrideWithValue(demoModeProvider, false);
        // Reads the field when the provider is evaluated, not here, so a test can still set
        // awaitingMigration after construction, as long as it does so before it starts the flow.
        container.overrideWith<bool>(awaitingCloudMigrationProvider,
                                     [this](ProviderRef &) { return awaitingMigration; });
        container.overrideWith<std::shared_ptr<AuthSessionNotifier>>(
            authControllerProvider, [this](ProviderRef &) { return startController(hooks); });
        page.resize(390, 844);
        // The page has to be on screen: waitFor accepts visible widgets only, and a child of a
        // hidden page is never visible.
        page.show();
        // Waits for the restored session, so that no test starts its flow while the controller is
        // still loading.
        EXPECT_TRUE(waitUntil([this] { return container.read(bootstrappedProvider); }));
    }

    // Tasks on the global pool capture this Device. The destructor body runs before the members
    // go, so waiting here keeps the databases and the store alive until the last task has ended.
    ~Device() { QThreadPool::globalInstance()->waitForDone(); }

    // Adds rows with the ids c0, c1 and so on, one outbox entry per customer. It blocks until they
    // are written, so a flow started next sees the full count.
    void queueCustomers(int count)
    {
        runAsync([this, count] {
            for (int i = 0; i < count; ++i) {
                const QString id = QStringLiteral("c%1").arg(i);
                store.enqueue(id, QStringLiteral("Customers"), QStringLiteral("create"), id,
                              QStringLiteral(R"({"name":"Pelanggan"})"), std::nullopt, 1);
            }
        }).waitForFinished();
    }

    // The sync database is never used on the GUI thread.
    [[nodiscard]] int pending()
    {
        QFuture<int> count = runAsync([this] { return store.pendingCount(); });
        return resultOf(count);
    }

    [[nodiscard]] bool signedIn()
    {
        return container.read(authControllerProvider)->state().user.has_value();
    }

    // Returns a visible descendant of the page of type W, with the given object name if there is
    // one, or null when the wait runs out. Callers check for null before they use it. With several
    // matches in one pass, the last one wins.
    template<typename W>
    [[nodiscard]] W *waitFor(const char *name = nullptr)
    {
        W *found = nullptr;
        (void)waitUntil([&] {
            for (W *widget : page.findChildren<W *>()) {
                if ((!name || widget->objectName() == QLatin1String(name)) && widget->isVisible())
                    found = widget;
            }
            return found != nullptr;
        });
        return found;
    }

    // Gives an empty text when no dialog appears, so the comparison in the test fails instead of a
    // null pointer being read.
    [[nodiscard]] QString messageText()
    {
        const QLabel *message = waitFor<QLabel>(SignOutFlow::messageName);
        return message ? message->text() : QString();
    }

    // Members are built from top to bottom and destroyed in reverse, and this order relies on it:
    // the store needs syncDb, the reset needs mainDb and the store, and the service needs all of
    // these. The container and the page come last, so they go before the objects that the
    // container merely borrows.
    TestDatabase mainDb;
    SyncDatabase syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore store{syncDb};
    LocalResetService reset{mainDb, store};
    BranchPriceStore prices{syncDb};
    SyncService service{store,
                        client,
                        mainDb,
                        syncSourceList(client, prices, AttachmentStorage(QString()), {}),
                        {QStringLiteral("t1"), QStringLiteral("u1")}};
    AuthControllerHooks hooks;
    // Atomic, like the creation counter, so the cloud's handler may run on another thread than the
    // test that sets or reads it.
    std::atomic<bool> online = true;
    bool awaitingMigration = false;
    std::atomic<int> created = 0;
    ProviderContainer container;
    QWidget page;
};

} // namespace

TEST(SignOutFlowTest, NothingWaitingSignsOutAtOnce)
{
    Device device;
    signOutSafely(&device.page, device.container);
    ASSERT_TRUE(waitUntil([&] { return !device.signedIn(); }));
    EXPECT_TRUE(device.page.findChildren<QDialog *>().isEmpty());
}

TEST(SignOutFlowTest, WaitingChangesAreOfferedAndSentBeforeTheSignOut)
{
    Device device;
    device.queueCustomers(2);
    signOutSafely(&device.page, device.container);

    EXPECT_EQ(device.messageText(), QStringLiteral("Ada 2 perubahan yang belum terkirim ke "
                                                   "cloud. Kirim sekarang sebelum keluar?"));
    BdButton *send = device.waitFor<BdButton>(SignOutFlow::sendNowName);
    ASSERT_NE(send, nullptr);
    send->click();

    ASSERT_TRUE(waitUntil([&] { return !device.signedIn(); }));
    // This count proves the sending. An empty outbox alone would not, since a sign-out without
    // sending empties it too, as the confirmed loss further down shows.
    EXPECT_EQ(device.created, 2);
    EXPECT_EQ(device.pending(), 0);
}

TEST(SignOutFlowTest, AShopNotYetInTheCloudIsToldItsChangesWaitForTheMigration)
{
    Device device;
    // The cloud stays online here, so the missing send button can only come from the pending
    // migration.
    device.awaitingMigration = true;
    device.queueCustomers(2);
    signOutSafely(&device.page, device.container);

    // Nothing can be sent before the migration, however good the connection: the dialog says
    // so and offers no sending.
    EXPECT_EQ(device.messageText(),
              QStringLiteral("Ada 2 perubahan yang belum terkirim ke cloud. Data toko ini belum "
                             "dipindahkan ke cloud: perubahan itu baru dapat dikirim setelah "
                             "migrasi ke cloud selesai."));
    // Looks without waiting, which is sound because messageText has already waited for the dialog.
    // A button that exists but is hidden would fail the check as well.
    EXPECT_EQ(device.page.findChild<BdButton *>(QString::fromLatin1(SignOutFlow::sendNowName)),
              nullptr);
    EXPECT_NE(device.waitFor<BdButton>(SignOutFlow::signOutAnywayName), nullptr);
    EXPECT_EQ(device.created, 0);
    EXPECT_TRUE(device.signedIn());
}

TEST(SignOutFlowTest, ChangesThatCannotBeSentAreLostOnlyAfterAConfirmationNamingThem)
{
    Device device;
    device.queueCustomers(3);
    // Set after queueing and before the flow starts, so the dialog still offers to send and the
    // attempt itself is what fails.
    device.online = false;
    signOutSafely(&device.page, device.container);
    BdButton *send = device.waitFor<BdButton>(SignOutFlow::sendNowName);
    ASSERT_NE(send, nullptr);
    send->click();
    // The failed attempt leaves the dialog open with its button usable again, so the same pointer
    // can be polled until loading ends.
    ASSERT_TRUE(waitUntil([&] { return !send->isLoading(); }));
    EXPECT_TRUE(device.messageText().startsWith(QStringLiteral("Sebagian perubahan belum dapat "
                                                               "dikirim.")));
    EXPECT_TRUE(device.signedIn());

    // Signing out anyway asks once more, naming the loss; cancelling keeps everything.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        if (confirm)
            signOutSafely(&device.page, device.container);
        BdButton *anyway = device.waitFor<BdButton>(SignOutFlow::signOutAnywayName);
        ASSERT_NE(anyway, nullptr);
        anyway->click();
        BdConfirmDialog *last = device.waitFor<BdConfirmDialog>();
        ASSERT_NE(last, nullptr);
        bool named = false;
        for (const QLabel *label : last->findChildren<QLabel *>())
            named = named
                    || label->text()
                           == QStringLiteral("3 perubahan yang belum terkirim ke cloud akan "
                                             "hilang dari perangkat ini dan tidak dapat "
                                             "dikembalikan.");
        EXPECT_TRUE(named);
        (confirm ? last->confirmButton() : last->cancelButton())->click();
        if (!confirm) {
            EXPECT_TRUE(device.signedIn());
            // All 3 rows are still queued, so cancelling has neither sent nor dropped a change.
            EXPECT_EQ(device.pending(), 3);
        }
    }
    ASSERT_TRUE(waitUntil([&] { return !device.signedIn(); }));
    EXPECT_EQ(device.pending(), 0);
}

TEST(SignOutFlowTest, ADemoOverALiteShopsRecordsAsksFirst)
{
    Device device;
    // The lite shop's session has ended without a wipe (its tokens were refused); its records
    // are still on the device.
    QFuture<void> signedOut = authController(device.container)->logout();
    // Polls while the event loop runs. Blocking on the future would stall the GUI thread on which
    // the session change may have to be delivered.
    ASSERT_TRUE(waitUntil([&] { return signedOut.isFinished(); }));
    // Two rows, which is the number the question must name.
    device.mainDb.connection().executeScript(
        QStringLiteral("INSERT INTO customers (id, name) VALUES ('c1', 'Sari'), ('c2', 'Budi');"));

    // Cancelling first shows that the records are kept: the second pass must still count 2.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        startDemoSafely(&device.page, device.container, DemoPackage::Lite);
        BdConfirmDialog *ask = device.waitFor<BdConfirmDialog>();
        ASSERT_NE(ask, nullptr);
        bool named = false;
        for (const QLabel *label : ask->findChildren<QLabel *>())
            named = named || label->text().contains(QStringLiteral("2 catatan toko akan hilang"));
        EXPECT_TRUE(named);
        (confirm ? ask->confirmButton() : ask->cancelButton())->click();
    }
    ASSERT_TRUE(waitUntil([&] { return device.signedIn(); }));
    // Only the confirmed start signed in.
    EXPECT_EQ(device.transport.requestsTo(QStringLiteral("/auth/login")).size(), 1);
}

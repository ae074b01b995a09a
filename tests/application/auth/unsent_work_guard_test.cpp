/*
 * Checks how the guard counts work that would be lost at sign-out or at the start of a demo, and
 * how it tries to send that work first. A Device joins a local store, a sync service and a
 * scripted cloud, and places them in a provider container from which the guard reads. Tests queue
 * changes, flip the device's flags and compare the counts returned. Because providers hold their
 * computed values, a changed flag is followed by an invalidate of its provider.
 */
#include "application/auth/unsent_work_guard.h"

#include "foundation/utils/json.h"
#include "application/pro/cloud_migration_providers.h"
#include "application/core/database/local_reset_providers.h"
#include "application/core/providers/provider_container.h"
#include "application/core/session/session_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "data/sync/local_reset_service.h"
#include "data/local/attachment_storage.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/pending_sync_writes.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_source_list.h"
#include "support/sync_testbed.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Shares an object the fixture owns with the container, which must not delete it.
template<typename T>
std::shared_ptr<T> borrowed(T &object)
{
    // The aliasing constructor with an empty owner gives a pointer that holds no reference count
    // and deletes nothing. The object therefore has to outlive every use of the pointer.
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

// A pro device in the container: its outbox, its shop data and a sync service over a scripted
// cloud that accepts every new customer while online.
struct Device : SyncTestbed
{
    Device()
    {
        // The scripted cloud: offline it throws as a broken connection would, a GET finds no
        // records, and other requests succeed with ids cloud-1, cloud-2 and so on. The counter
        // rises only in that last case, so it tells how many writes arrived.
        transport.setHandler([this](const HttpRequest &request) -> HttpResponse {
            if (!online)
                throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("offline"));
            if (request.method == "GET")
                return jsonResponse(200, {{"data", Json::array()}});
            return jsonResponse(200, {{"data", {{"id", "cloud-" + std::to_string(++created)}}}});
        });
        container.overrideWithValue(syncStoreProvider, borrowed(store));
        container.overrideWithValue(localResetServiceProvider, borrowed(reset));
        container.overrideWithValue(pendingSyncWritesProvider, borrowed(kept));
        // Outside pro the provider yields a null service. The flag is read when the provider is
        // computed, so changing it needs an invalidate.
        container.overrideWith<std::shared_ptr<SyncService>>(
            syncServiceProvider, [this](ProviderRef &) {
                return inPro ? borrowed(service) : std::shared_ptr<SyncService>();
            });
        container.overrideWith<bool>(demoModeProvider, [this](ProviderRef &) { return inDemo; });
        container.overrideWith<bool>(awaitingCloudMigrationProvider,
                                     [this](ProviderRef &) { return awaitingMigration; });
    }

    void queueCustomer(const QString &id)
    {
        store.enqueue(id, QStringLiteral("Customers"), QStringLiteral("create"), id,
                      QStringLiteral(R"({"name":"Pelanggan"})"), std::nullopt, 1);
    }

    // A customer stored here whose write never reached the outbox (the till died first).
    void keepUnqueuedCustomer(const QString &id)
    {
        // Writes straight into the main database's table and bypasses store.enqueue(), so the
        // outbox knows nothing of this customer.
        mainDb.connection().execute(
            QStringLiteral("INSERT INTO pending_sync_writes (id, collection, op, local_pk, "
                           "payload, created_at) VALUES (?, 'Customers', 'create', ?, '{}', 1)"),
            {QStringLiteral("kept-") + id, id});
    }

    void addShopRecords()
    {
        // Three records in all: two customers and one supplier.
        mainDb.connection().executeScript(
            QStringLiteral("INSERT INTO customers (id, name) VALUES ('c1', 'Sari'), ('c2', 'Budi');"
                           "INSERT INTO suppliers (id, name) VALUES ('s1', 'Pemasok');"));
    }

    template<typename T>
    T await(QFuture<T> future)
    {
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        return resultOf(future);
    }

    // Atomic, so the request handler may run on another thread while the test changes or reads
    // them.
    std::atomic<bool> online = true;
    std::atomic<int> created = 0;
    bool inDemo = false;
    bool inPro = true;
    bool awaitingMigration = false;
    LocalResetService reset{mainDb, store};
    PendingSyncWrites kept{mainDb, store};
    SyncService service{store,
                        client,
                        mainDb,
                        syncSourceList(client, prices, attachments, {}),
                        {QStringLiteral("t1"), QStringLiteral("u1")}};
    // Declared last and so destroyed first, while the objects it borrows still exist.
    ProviderContainer container;
};

} // namespace

TEST(UnsentWorkTextTest, NamesHowMuchOfEachKindIsLost)
{
    // A kind with a count of zero is left out, "dan" joins the two when both are present, and
    // nothing lost gives an empty text.
    const struct
    {
        UnsentWork work;
        const char *text;
    } cases[] = {
        {{3, 0}, "3 perubahan yang belum terkirim ke cloud"},
        {{0, 12}, "12 catatan toko"},
        {{1, 2}, "1 perubahan yang belum terkirim ke cloud dan 2 catatan toko"},
        {{0, 0}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(unsentWorkText(c.work), QString::fromUtf8(c.text));
    }
}

TEST(UnsentWorkGuardTest, CountsWaitingAndGivenUpChangesAndOutsideADemoTheShopRecords)
{
    Device device;
    const UnsentWorkGuard guard(device.container);
    // A fresh device has nothing to lose, so the counts further down come only from what the test
    // adds.
    EXPECT_EQ(device.await(guard.beforeSignOut()), UnsentWork());
    EXPECT_EQ(device.await(guard.beforeDemoStart()), UnsentWork());

    device.queueCustomer(QStringLiteral("a"));
    device.queueCustomer(QStringLiteral("b"));
    device.queueCustomer(QStringLiteral("c"));
    // c is done and no longer counts. b was given up but never reached the cloud, so it still
    // does.
    device.store.markDone(QStringLiteral("c"));
    device.store.markDead(QStringLiteral("b"), QStringLiteral("ditolak"));
    device.keepUnqueuedCustomer(QStringLiteral("d"));
    device.addShopRecords();

    // The 3 changes are a, b and the unqueued d. The 3 shop records count only before a demo
    // starts, not at sign-out.
    EXPECT_EQ(device.await(guard.beforeSignOut()), (UnsentWork{3, 0}));
    EXPECT_EQ(device.await(guard.beforeDemoStart()), (UnsentWork{3, 3}));
    // Demo data belongs to the demo.
    device.inDemo = true;
    // Without this the container could go on answering with the earlier false.
    device.container.invalidate(demoModeProvider);
    EXPECT_EQ(device.await(guard.beforeDemoStart()), (UnsentWork{3, 0}));
}

TEST(UnsentWorkGuardTest, SendingNowAnswersWhatIsStillNotInTheCloud)
{
    Device device;
    const UnsentWorkGuard guard(device.container);
    ASSERT_TRUE(guard.canSendNow());
    device.queueCustomer(QStringLiteral("a"));
    device.queueCustomer(QStringLiteral("b"));

    device.online = false;
    // The handler throws before it counts, so both changes stay unsent and created remains 0.
    EXPECT_EQ(device.await(guard.sendNow()), (UnsentWork{2, 0}));
    EXPECT_EQ(device.created, 0);

    device.online = true;
    // The same two changes go out on the second try, which shows that the failed one did not drop
    // them.
    EXPECT_EQ(device.await(guard.sendNow()), UnsentWork());
    EXPECT_EQ(device.created, 2);

    // Before the shop's data is in the cloud nothing is sent, and the guard says why.
    device.awaitingMigration = true;
    // Waiting for migration blocks sending even though the device is online and in pro, and the
    // guard's explanation has to mention the migration.
    device.container.invalidate(awaitingCloudMigrationProvider);
    EXPECT_FALSE(guard.canSendNow());
    EXPECT_TRUE(guard.whySendingWaits().contains(QStringLiteral("migrasi ke cloud")));

    device.inPro = false;
    device.container.invalidate(syncServiceProvider);
    EXPECT_FALSE(guard.canSendNow());
}

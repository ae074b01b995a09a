/*
 * Exercises the controller behind the sync status page: pushing, retrying, discarding and
 * resyncing, plus the notices these produce. The fixture swaps the sync service for functions that
 * record their calls and finish when the test decides, while the outbox and the migration markers
 * live in a real in-memory database. A test starts an action, ends it with counts or an error,
 * then checks the busy flags, the next notice and the sync revision, which tells watchers to
 * reload. Several tests end the wait or delete the page first, because work already started must
 * still finish properly.
 */
#include "application/sync/sync_status_controller.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/pro/cloud_migration_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/utils/app_exception.h"
#include "data/local/database_connection.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_signals.h"
#include "data/sync/sync_store.h"
#include "data/sync/unsent_writes_exception.h"
#include "support/scripted_push.h"
#include "support/wait.h"

#include <QSemaphore>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// A sync service whose pushes end when the test says so, over a real outbox in memory. The
// controller stops waiting for a push after waitLimit: a test of a push's outcome keeps that far
// beyond what a loaded machine takes to hand the outcome back.
struct Fixture
{
    // The defaults give an online shop with a working service. Without the service the actions
    // provider holds no value at all, which is different from actions that fail.
    explicit Fixture(bool withService = true, bool online = true,
                     std::chrono::milliseconds waitLimit = 60s)
        : controller(container, waitLimit)
    {
        container.overrideWithValue(isOnlineProvider, online);
        DirectusUser user;
        user.id = QStringLiteral("u1");
        user.subscription = QStringLiteral("t1");
        container.overrideWithValue<std::shared_ptr<Preferences>>(
            sharedPrefsProvider, std::make_shared<MemoryPreferences>());
        // A signed-in user with a subscription is supplied, so the tenant record has something to
        // look up.
        container.overrideWith<std::shared_ptr<AuthSessionNotifier>>(
            authControllerProvider, [user](ProviderRef &) {
                return std::make_shared<AuthSessionNotifier>(AuthSessionState{user, true});
            });
        // The tenant is read on a worker that may start after the test has ended: the fetcher
        // holds its counter, not the fixture.
        container.overrideWithValue<SubscriptionFetcher>(
            subscriptionFetcherProvider, [reads = tenantReads](const QString &) {
                ++*reads;
                return std::optional<SubscriptionInfo>();
            });
        std::optional<SyncStatusActions> actions;
        if (withService) {
            actions = SyncStatusActions{};
            // The returned future stays open until the test calls finish or fail on push. Retry
            // uses the same scripted push, and calls tells the two apart.
            actions->pushNow = [this] {
                calls << QStringLiteral("push");
                return push.start();
            };
            actions->retryDead = [this] {
                calls << QStringLiteral("retry");
                return push.start();
            };
            actions->fullResync = [this] {
                // The count goes up before the gate, so a test can wait for it and know that the
                // resync has started but not ended. It is atomic because it is raised on a worker
                // while the test thread reads it.
                ++resyncs;
                // Without a gate the resync runs straight through, and without a stored failure it
                // succeeds.
                if (resyncGate)
                    resyncGate->acquire();
                if (resyncFailure)
                    std::rethrow_exception(resyncFailure);
            };
            actions->store = store;
        }
        container.overrideWithValue(syncStatusActionsProvider, actions);
        // Notices are collected in the order they are emitted, for noticeIs to take from the
        // front.
        QObject::connect(&controller, &SyncStatusController::notice, &controller,
                         [this](const SyncNotice &notice) { notices.append(notice); });
    }

    void finish(PushCounts counts) { push.finish(counts); }

    // Starts at 0 and goes up by one for each refresh, so the tests can count refreshes exactly.
    [[nodiscard]] int syncRevision() { return container.read(syncRevisionProvider)->state(); }

    // Reads the marker from the database itself, not through the controller. No row gives no
    // value, which sets a marker that was never written apart from one with another text.
    [[nodiscard]] std::optional<QString> marker(const char *key)
    {
        const QList<ResultRow> rows = syncDb->connection().select(
            QStringLiteral("SELECT value FROM migration_state WHERE key = ?"),
            {QString::fromLatin1(key)});
        if (rows.isEmpty())
            return std::nullopt;
        return rows[0].at(0).toText();
    }

    // The next message, taken off the list.
    [[nodiscard]] bool noticeIs(const SyncNotice &expected)
    {
        // Waits for a notice to arrive and removes it even when it does not match. A later check
        // that the list is empty therefore sees only notices nobody expected. If none arrives in
        // time the result is false.
        return waitUntil([&] { return !notices.isEmpty(); }) && notices.takeFirst() == expected;
    }

    // The store refers to this database and the controller to the container, so each of the two
    // must be declared after what it uses.
    std::shared_ptr<SyncDatabase> syncDb = std::make_shared<SyncDatabase>(
        std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    std::shared_ptr<SyncStore> store = std::make_shared<SyncStore>(*syncDb);
    ScriptedPush push;
    QStringList calls;
    std::atomic<int> resyncs = 0;
    std::shared_ptr<std::atomic<int>> tenantReads = std::make_shared<std::atomic<int>>(0);
    std::exception_ptr resyncFailure;
    std::shared_ptr<QSemaphore> resyncGate;
    ProviderContainer container;
    SyncStatusController controller;
    QList<SyncNotice> notices;
};

} // namespace

TEST(SyncStatusControllerTest, WhatAFinishedPushTellsTheUser)
{
    const QString push = SyncStatusController::pushSuccessText;
    const QString retry = SyncStatusController::retrySuccessText;
    // The counts are, in order, entries refused by the server, entries still queued, entries sent,
    // and whether the cloud was out of reach. Refusals are reported first, so {2, 5} speaks of the
    // 2 and not of the 5. The success text is used only when nothing is refused or queued, and it
    // is the one part that differs between a push and a retry.
    const struct
    {
        const char *name;
        PushCounts counts;
        QString success;
        SyncNotice notice;
    } cases[] = {
        {"push cleared everything",
         {0, 0},
         push,
         {SyncNoticeKind::Success, QStringLiteral("Semua data sudah terkirim")}},
        {"retry cleared everything",
         {0, 0},
         retry,
         {SyncNoticeKind::Success, QStringLiteral("Semua data berhasil dikirim")}},
        {"some sent, some still queued",
         {0, 3, 4},
         push,
         {SyncNoticeKind::Info,
          QStringLiteral("Sebagian terkirim. Masih ada 3 data di antrian — coba lagi sebentar.")}},
        {"nothing sent is never a partial send",
         {0, 3, 0},
         push,
         {SyncNoticeKind::Info,
          QStringLiteral("Belum ada data yang terkirim. Masih ada 3 data di antrian — coba lagi "
                         "sebentar.")}},
        {"the cloud cannot be reached",
         {0, 3, 0, true},
         push,
         {SyncNoticeKind::Error,
          QStringLiteral("Cloud tidak dapat dihubungi, jadi belum ada data yang terkirim. Masih "
                         "ada 3 data di antrian — coba lagi setelah koneksi ke cloud pulih.")}},
        {"the cloud went out of reach during the push",
         {0, 3, 2, true},
         retry,
         {SyncNoticeKind::Info,
          QStringLiteral("Sebagian terkirim, lalu cloud tidak dapat dihubungi. Masih ada 3 data "
                         "di antrian — coba lagi setelah koneksi ke cloud pulih.")}},
        {"refusals outrank the queue",
         {2, 5},
         push,
         {SyncNoticeKind::Error,
          QStringLiteral("2 data ditolak server dan perlu diperiksa. Lihat daftar di bawah.")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pushOutcomeNotice(c.counts, c.success), c.notice);
    }
}

TEST(SyncStatusControllerTest, APushIsWaitedForOnceAndRefreshesTheCounts)
{
    Fixture f;
    f.controller.pushNow();
    // The busy flag is set before pushNow returns. That is why the next two calls are ignored, and
    // why only one push is recorded.
    EXPECT_TRUE(f.controller.isBusy());
    f.controller.pushNow(); // a second tap while busy does nothing
    f.controller.retryDead();
    EXPECT_EQ(f.calls, QStringList({"push"}));

    // Nothing refused, 3 still queued and 2 sent makes a partial send. The push has ended, so the
    // controller is free again and the revision moves once even though entries remain.
    f.finish({0, 3, 2});
    EXPECT_TRUE(f.noticeIs({SyncNoticeKind::Info, QStringLiteral("Sebagian terkirim. Masih ada 3 "
                                                                 "data di antrian — coba lagi "
                                                                 "sebentar.")}));
    EXPECT_FALSE(f.controller.isBusy());
    EXPECT_EQ(f.syncRevision(), 1);

    // A retry is accepted now that the push is over. It has its own success text and moves the
    // revision a second time.
    f.controller.retryDead();
    f.finish({0, 0});
    EXPECT_TRUE(
        f.noticeIs({SyncNoticeKind::Success, QStringLiteral("Semua data berhasil dikirim")}));
    EXPECT_EQ(f.calls, QStringList({"push", "retry"}));
    EXPECT_EQ(f.syncRevision(), 2);
}

TEST(SyncStatusControllerTest, BeforeTheCloudMigrationAPushSaysTheDataWaitsForIt)
{
    Fixture f;
    // The override is set after the controller was built, so the controller has to look at it when
    // a push is asked for.
    f.container.overrideWithValue(awaitingCloudMigrationProvider, true);
    for (const bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "retry" : "push");
        retry ? f.controller.retryDead() : f.controller.pushNow();
        // The push is turned down before it begins: the controller is not busy, a notice explains
        // the wait, and the service is never called.
        EXPECT_FALSE(f.controller.isBusy());
        EXPECT_TRUE(f.noticeIs({SyncNoticeKind::Info,
                                QStringLiteral("Data menunggu migrasi ke cloud. Selesaikan migrasi "
                                               "ke cloud agar antrian dapat dikirim.")}));
    }
    EXPECT_TRUE(f.calls.isEmpty());
}

TEST(SyncStatusControllerTest, AFailedPushIsShownAndMovesNothing)
{
    Fixture f;
    f.controller.pushNow();
    // The exception's own message is shown behind a short prefix.
    f.push.fail(std::make_exception_ptr(HttpException(500, QStringLiteral("Server menolak."))));
    EXPECT_TRUE(f.noticeIs({SyncNoticeKind::Error, QStringLiteral("Gagal: Server menolak.")}));
    EXPECT_FALSE(f.controller.isBusy());
    // Watches for a while instead of checking once, since a refresh could still arrive after the
    // notice.
    EXPECT_TRUE(staysFalse([&] { return f.syncRevision() != 0; }));
}

TEST(SyncStatusControllerTest, ASlowPushStopsTheWaitButStillRefreshesWhenItEnds)
{
    // The limit is cut to 200 ms and the push is left open, so the wait is certain to run out
    // first.
    Fixture f(true, true, 200ms);
    f.controller.pushNow();
    EXPECT_TRUE(f.noticeIs({SyncNoticeKind::Info, QStringLiteral("Jaringan lambat — pengiriman "
                                                                 "dilanjutkan di latar "
                                                                 "belakang.")}));
    EXPECT_FALSE(f.controller.isBusy());
    // Giving up the wait frees the controller but refreshes nothing, because the push has not
    // ended yet.
    EXPECT_EQ(f.syncRevision(), 0);

    // The push ends after the wait was given up. The queue has changed by then, so the revision
    // must still move, but without another notice.
    f.finish({0, 0});
    EXPECT_TRUE(waitUntil([&] { return f.syncRevision() == 1; }));
    EXPECT_TRUE(staysFalse([&] { return !f.notices.isEmpty(); }))
        << "the page stopped waiting: no second message";
}

TEST(SyncStatusControllerTest, APushThatEndsAfterThePageClosedStillRefreshes)
{
    Fixture f;
    auto *page = new QObject;
    // The page is the controller's parent, so deleting the page destroys the controller while its
    // push is still running.
    auto *controller = new SyncStatusController(f.container, 30s, page);
    int notices = 0;
    QObject::connect(controller, &SyncStatusController::notice, page, [&] { ++notices; });
    controller->pushNow();
    delete page;

    f.finish({0, 0});
    // The refresh has to work without the controller. Waiting for it first also makes the notice
    // count meaningful, since the push has been handled by then.
    EXPECT_TRUE(waitUntil([&] { return f.syncRevision() == 1; }));
    EXPECT_EQ(notices, 0);
}

TEST(SyncStatusControllerTest, WithoutASyncServiceNothingHappens)
{
    // With no actions available, the four calls must return quietly: no busy state, no notice and
    // no refresh.
    Fixture f(false);
    f.controller.pushNow();
    f.controller.retryDead();
    f.controller.discard(QStringLiteral("e1"));
    f.controller.resync();
    EXPECT_FALSE(f.controller.isBusy());
    EXPECT_FALSE(f.controller.isResyncing());
    EXPECT_FALSE(f.controller.canResync());
    EXPECT_TRUE(staysFalse([&] { return !f.notices.isEmpty() || f.syncRevision() != 0; }));
}

TEST(SyncStatusControllerTest, DiscardRemovesOnlyThatOutboxEntry)
{
    Fixture f;
    // Two entries are dead and one is still queued. Discarding the first must leave one dead
    // entry, the one called other, and one pending entry.
    f.store->enqueue("dead", "Customers", "create", "c1", "{}", std::nullopt, 10);
    f.store->markDead("dead", "HTTP 400");
    f.store->enqueue("other", "Customers", "update", "c2", "{}", std::nullopt, 11);
    f.store->markDead("other", "HTTP 400");
    f.store->enqueue("queued", "Orders", "create", "o1", "{}", std::nullopt, 12);

    f.controller.discard(QStringLiteral("dead"));
    EXPECT_TRUE(
        f.noticeIs({SyncNoticeKind::Success, QStringLiteral("Data invalid dibuang dari antrean")}));
    // The refresh is waited for separately, as it need not have happened by the time the notice is
    // seen.
    EXPECT_TRUE(waitUntil([&] { return f.syncRevision() == 1; }));
    EXPECT_EQ(f.store->deadCount(), 1);
    EXPECT_EQ(f.store->deadEntries().value(0).id, QStringLiteral("other"));
    EXPECT_EQ(f.store->pendingCount(), 1);
}

TEST(SyncStatusControllerTest, AResyncSetsTheMarkerAndReadsTheTenantAgain)
{
    Fixture f;
    EXPECT_TRUE(f.controller.canResync());
    (void)f.container.read(subscriptionRecordProvider);
    // The first read of the tenant is complete before the resync begins, so the count of 2 at the
    // end can only come from a new read.
    ASSERT_TRUE(waitUntil([&] { return *f.tenantReads == 1; }));

    f.controller.resync();
    // The flag is already up when resync returns, while the work itself goes on in the background.
    EXPECT_TRUE(f.controller.isResyncing());
    EXPECT_TRUE(f.noticeIs({SyncNoticeKind::Success, QStringLiteral("Sinkronisasi selesai")}));
    EXPECT_FALSE(f.controller.isResyncing());
    EXPECT_EQ(f.resyncs, 1);
    // The marker is looked up after the success notice, so it must have been stored by the time
    // the user is told.
    EXPECT_EQ(f.marker("cloud_mirror"), QStringLiteral("done"));
    EXPECT_EQ(f.syncRevision(), 1);
    (void)f.container.read(subscriptionRecordProvider);
    // Reading the provider again fetches the tenant a second time, which shows that the resync
    // dropped the record kept from before.
    EXPECT_TRUE(waitUntil([&] { return *f.tenantReads == 2; }));
}

TEST(SyncStatusControllerTest, AFailedResyncWritesNoMarker)
{
    // Unsent writes get a message of their own that names the count and what to press. The other
    // failures share a general text with the detail in brackets: the exception's message for the
    // pending checkout, the status code for the HTTP error.
    const struct
    {
        const char *name;
        std::exception_ptr failure;
        QString text;
    } cases[] = {
        {"unsent writes", std::make_exception_ptr(UnsentWritesException(4)),
         QStringLiteral("Masih ada 4 data yang belum terkirim ke cloud. Kirim dulu dengan \"Coba "
                        "Kirim Sekarang\", lalu sinkronkan ulang.")},
        {"unsettled loyalty checkout",
         std::make_exception_ptr(LoyaltyPendingException(QStringLiteral("req-1"))),
         QStringLiteral("Gagal sinkronisasi. Coba lagi. (Hasil pembayaran belum pasti. Pulihkan "
                        "transaksi req-1 sebelum membuat pembayaran baru.)")},
        {"network", std::make_exception_ptr(HttpException(503, QStringLiteral("down"))),
         QStringLiteral("Gagal sinkronisasi. Coba lagi. (HTTP 503)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty database, so a marker or a revision cannot be left over
        // from the case before.
        Fixture f;
        f.resyncFailure = c.failure;
        f.controller.resync();
        EXPECT_TRUE(f.noticeIs({SyncNoticeKind::Error, c.text}));
        EXPECT_FALSE(f.controller.isResyncing());
        // A marker written here would record a resync that did not complete.
        EXPECT_EQ(f.marker("cloud_mirror"), std::nullopt);
        EXPECT_EQ(f.syncRevision(), 0);
    }
}

TEST(SyncStatusControllerTest, AResyncWaitsForAConnection)
{
    // The service is there but the device is offline. The resync is refused before the service is
    // called, so its count stays at 0.
    Fixture f(true, false);
    f.controller.resync();
    EXPECT_TRUE(f.noticeIs({SyncNoticeKind::Error,
                            QStringLiteral("Butuh koneksi internet untuk menyinkronkan ulang.")}));
    EXPECT_FALSE(f.controller.isResyncing());
    EXPECT_EQ(f.resyncs, 0);
    EXPECT_EQ(f.marker("cloud_mirror"), std::nullopt);
}

TEST(SyncStatusControllerTest, AResyncOutlivesItsPageButOnlyTheMarkerLands)
{
    Fixture f;
    // The gate has no permits, so the resync stops inside the service until the test releases it.
    f.resyncGate = std::make_shared<QSemaphore>();
    auto *page = new QObject;
    auto *controller = new SyncStatusController(f.container, 30s, page);
    controller->resync();
    // The page may be deleted only once the resync is under way. Otherwise the test would not show
    // what happens to a running one.
    ASSERT_TRUE(waitUntil([&] { return f.resyncs == 1; }));
    delete page;
    f.resyncGate->release();

    // The marker is stored although the controller is gone.
    EXPECT_TRUE(waitUntil([&] { return f.marker("cloud_mirror").has_value(); }));
    // In contrast to a push, a resync whose page has closed does not move the revision.
    EXPECT_TRUE(staysFalse([&] { return f.syncRevision() != 0; }));
}

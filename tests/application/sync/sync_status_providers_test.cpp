/*
 * Runs the providers behind the sync status against an in-memory outbox and a test copy of the
 * main database, with app mode, connection and socket state overridden per test. Each test builds
 * a Fixture, changes rows through its store or its main database, and polls until the asynchronous
 * reads have landed. Only then is the summary compared, because it is derived from the two counts
 * and would otherwise be read too early. Commits are mostly left to announce themselves; some
 * tests also bump a revision or signal by hand.
 */
#include "application/sync/sync_status_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/sync/pending_sync_writes.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Member order matters here. The databases, the store and the socket notifier are initialised
// before the constructor body hands them to the container, and the container, declared last, is
// destroyed first, while everything its providers point to still exists.
struct Fixture
{
    explicit Fixture(AppMode mode, bool online = true)
    {
        // The overrides are set before the first listen below, so that no provider is built on
        // anything but the fixture's mode, connection and databases.
        container.overrideWithValue(appModeProvider, mode);
        container.overrideWithValue(isOnlineProvider, online);
        // The notifier itself is the overriding value, not its current bool, so a test can flip
        // socketsFull after the container is set up and the summary follows.
        container.overrideWithValue(socketsFullProvider, socketsFull);
        // The init capture copies the shared pointer. Providers and store therefore work on one
        // and the same database: a row queued through the store is a row the providers count.
        container.overrideWith<std::shared_ptr<SyncDatabase>>(
            syncDatabaseProvider, [db = db](ProviderRef &) { return db; });
        container.overrideWith<std::shared_ptr<AppDatabase>>(
            appDatabaseProvider, [main = main](ProviderRef &) { return main; });
        // The providers live while listened; the summary keeps the two counts alive.
        container.listen<std::optional<SyncSummary>>(syncStatusProvider, nullptr,
                                                     [](const auto &) {});
        container.listen<std::shared_ptr<FutureNotifier<QList<SyncOutboxData>>>>(
            deadSyncEntriesProvider, nullptr, [](const auto &) {});
        container.listen<std::shared_ptr<FutureNotifier<PendingSyncBreakdown>>>(
            pendingSyncBreakdownProvider, nullptr, [](const auto &) {});
    }

    // The id serves both as the outbox key and as the record's local key, so ids must differ
    // within one test. Every entry is a "create" with an empty payload, which is why the
    // breakdowns expected below name only that operation.
    void queue(const QString &id, qint64 createdAt, const QString &collection = "Orders")
    {
        store.enqueue(id, collection, "create", id, "{}", std::nullopt, createdAt);
    }

    template<typename T>
    [[nodiscard]] AsyncValue<T> stateOf(const NotifierProvider<FutureNotifier<T>> &provider)
    {
        // Returns the state of this moment, and a later call may give another one. Callers that
        // look at several fields keep the result in a local, so that the fields belong together.
        return container.read(provider)->state();
    }

    // Waits until both counts have landed with the given values.
    [[nodiscard]] bool countsBecome(int pending, int dead)
    {
        // A count is accepted only when it has a value and is not loading. A state that still
        // carries the earlier number while the next read is under way does not end the wait.
        return waitUntil([&] {
            const AsyncValue<int> p = stateOf(pendingSyncCountProvider);
            const AsyncValue<int> d = stateOf(deadSyncCountProvider);
            return !p.isLoading() && !d.isLoading() && p.hasValue() && d.hasValue()
                   && p.value() == pending && d.value() == dead;
        });
    }

    // A write stored here whose queueing never happened, as a crash leaves it.
    void keepUnqueued(const QString &id, qint64 createdAt, const QString &collection)
    {
        // Writes straight into the main database and past the store, so the outbox knows nothing
        // of the row. Only code that reads pending_sync_writes can find it.
        main->connection().execute(
            QStringLiteral("INSERT INTO pending_sync_writes (id, collection, op, local_pk, "
                           "payload, created_at) VALUES (?, ?, 'create', ?, '{}', ?)"),
            {id, collection, id, createdAt});
    }

    std::shared_ptr<AppDatabase> main =
        std::make_shared<AppDatabase>(TestDatabase::openConnection());
    // A :memory: database lives no longer than its connection, so every Fixture starts with an
    // empty outbox and shares nothing with the next one.
    std::shared_ptr<SyncDatabase> db = std::make_shared<SyncDatabase>(
        std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    // Bound to the database above by reference, so db has to be declared first and must not be
    // replaced afterwards.
    SyncStore store{*db};
    // Whether the server refuses the realtime socket for the account's sockets being in use.
    std::shared_ptr<ValueNotifier<bool>> socketsFull = std::make_shared<ValueNotifier<bool>>();
    ProviderContainer container;
};

} // namespace

// The fixture is offline and its outbox holds one pending and one dead entry, which in Pro mode
// would give a summary. In Lite the empty answers are there on the first read, so nothing is
// waited for.
TEST(SyncStatusProvidersTest, LiteAnswersEmptyWhateverTheOutboxHolds)
{
    Fixture f(AppMode::Lite, false);
    f.queue("a", 1);
    f.queue("b", 2);
    f.store.markDead("b", "HTTP 400");

    for (const auto *provider : {&pendingSyncCountProvider, &deadSyncCountProvider}) {
        const AsyncValue<int> count = f.stateOf(*provider);
        ASSERT_TRUE(count.hasValue());
        EXPECT_EQ(count.value(), 0);
    }
    EXPECT_EQ(f.stateOf(deadSyncEntriesProvider).value(), QList<SyncOutboxData>());
    EXPECT_EQ(f.stateOf(pendingSyncBreakdownProvider).value(), PendingSyncBreakdown());
    EXPECT_EQ(f.container.read(syncStatusProvider), std::nullopt);
}

// Walks the order of precedence: no connection comes first, then dead entries, then pending ones,
// and with none of the three there is no summary at all. The counts are still reported when the
// connection decides the state.
TEST(SyncStatusProvidersTest, SummaryFromTheOutboxAndTheConnection)
{
    const struct
    {
        const char *name;
        bool online;
        int dead;
        int pending;
        // The dead count stands before the pending one: {3, 5, ...} means three dead and five
        // pending.
        std::optional<SyncSummary> summary;
    } cases[] = {
        {"offline outranks failed", false, 3, 5, SyncSummary{3, 5, SyncState::Offline}},
        {"offline with nothing queued", false, 0, 0, SyncSummary{0, 0, SyncState::Offline}},
        {"online with dead entries", true, 3, 5, SyncSummary{3, 5, SyncState::Failed}},
        {"online with pending only", true, 0, 2, SyncSummary{0, 2, SyncState::Pending}},
        {"everything in the cloud", true, 0, 0, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(AppMode::Pro, c.online);
        // The first c.dead entries are marked dead as soon as they are queued. With 3 dead and 5
        // pending, e0 to e7 are queued, e0 to e2 die and e3 to e7 stay pending.
        for (int i = 0; i < c.dead + c.pending; ++i) {
            f.queue(QStringLiteral("e%1").arg(i), i);
            if (i < c.dead)
                f.store.markDead(QStringLiteral("e%1").arg(i), "HTTP 400");
        }
        // A finished entry must show up in neither count. Without it the cases would not notice a
        // count that takes in every row of the outbox.
        f.queue("done", 99);
        f.store.markDone("done");
        f.container.read(syncQueueRevisionProvider)->bump();
        ASSERT_TRUE(f.countsBecome(c.pending, c.dead));
        EXPECT_EQ(f.container.read(syncStatusProvider), c.summary);
    }
}

TEST(SyncStatusProvidersTest, AllSocketsInUseShowsTheWayToTheSyncPage)
{
    const struct
    {
        const char *name;
        bool full;
        int pending;
        std::optional<SyncSummary> summary;
    } cases[] = {
        {"free sockets, nothing queued", false, 0, std::nullopt},
        {"free sockets, writes queued", false, 2, SyncSummary{0, 2, SyncState::Pending}},
        {"every socket in use, nothing queued", true, 0, SyncSummary{0, 0, SyncState::NoLiveUpdates}},
        // The queued writes' chip leads to the same page, which names both.
        {"every socket in use, writes queued", true, 2, SyncSummary{0, 2, SyncState::Pending}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(AppMode::Pro);
        for (int i = 0; i < c.pending; ++i)
            f.queue(QStringLiteral("e%1").arg(i), i);
        // The counts have to settle before the sockets are touched, so that a change in the
        // summary afterwards can only come from the socket state.
        ASSERT_TRUE(f.countsBecome(c.pending, 0));
        // No wait follows: the notifier changes at once and the summary is worked out from it on
        // the next read.
        f.socketsFull->set(c.full);
        EXPECT_EQ(f.container.read(syncStatusProvider), c.summary);
        // A socket that holds again takes the chip away.
        f.socketsFull->set(false);
        EXPECT_EQ(f.container.read(syncStatusProvider).has_value(), c.pending > 0);
    }
}

TEST(SyncStatusProvidersTest, ReadsAgainWhenTheOutboxCommits)
{
    Fixture f(AppMode::Pro);
    // Lets the first reads finish on an empty outbox, so the counts seen later must come from a
    // new read after the commit.
    ASSERT_TRUE(f.countsBecome(0, 0));
    EXPECT_EQ(f.container.read(syncStatusProvider), std::nullopt);

    // Each commit to the outbox moves its signals: nobody bumps by hand.
    f.queue("a", 10);
    ASSERT_TRUE(f.countsBecome(1, 0));
    EXPECT_EQ(f.container.read(syncStatusProvider), (SyncSummary{0, 1, SyncState::Pending}));

    f.store.markDead("a", "HTTP 400");
    ASSERT_TRUE(f.countsBecome(0, 1));
    EXPECT_EQ(f.container.read(syncStatusProvider), (SyncSummary{1, 0, SyncState::Failed}));
    // The list of dead entries is a provider of its own with its own read. It may land later than
    // the counts, so it needs its own wait.
    ASSERT_TRUE(waitUntil([&] {
        const AsyncValue<QList<SyncOutboxData>> dead = f.stateOf(deadSyncEntriesProvider);
        return !dead.isLoading() && dead.hasValue() && dead.value().size() == 1;
    }));
    EXPECT_EQ(f.stateOf(deadSyncEntriesProvider).value().first().lastError,
              QStringLiteral("HTTP 400"));
}

// The cloud migration sends the queue in bulk and moves no signal: what is left waiting is
// counted all the same.
TEST(SyncStatusProvidersTest, TheCountsFollowOutboxCommitsThatMoveNoSignal)
{
    Fixture f(AppMode::Pro);
    for (const char *id : {"a", "b", "c"})
        f.queue(QString::fromLatin1(id), 1);
    f.container.read(localWriteSignalProvider)->bump();
    ASSERT_TRUE(f.countsBecome(3, 0));

    // The commits happen on a worker thread, and waiting for it makes sure both are done before
    // the counts are checked. Nothing is bumped afterwards: the drop from 3 to 1 has to come from
    // the commits themselves.
    runAsync([&f] {
        f.store.markDone("a");
        f.store.markDone("b");
    }).waitForFinished();
    ASSERT_TRUE(f.countsBecome(1, 0));
    // Of a, b and c only c is left, so the breakdown shrinks to one line with a count of 1.
    EXPECT_TRUE(waitUntil([&] {
        const AsyncValue<PendingSyncBreakdown> breakdown = f.stateOf(pendingSyncBreakdownProvider);
        return !breakdown.isLoading() && breakdown.hasValue()
               && breakdown.value().rows == QList<SyncBreakdownLine>{{"Orders", 1, "create"}};
    }));
}

TEST(SyncStatusProvidersTest, BreakdownCountsAMissingCollectionUnderQuestionMark)
{
    Fixture f(AppMode::Pro);
    // Three entries in two groups: two under "Orders" and one whose collection is the empty
    // string, which the breakdown lists as "?".
    f.queue("a", 30, "Orders");
    f.queue("b", 20, "Orders");
    f.queue("c", 40, "");
    f.container.read(syncRevisionProvider)->bump();
    ASSERT_TRUE(waitUntil([&] {
        const AsyncValue<PendingSyncBreakdown> b = f.stateOf(pendingSyncBreakdownProvider);
        return !b.isLoading() && b.hasValue() && b.value().rows.size() == 2;
    }));
    PendingSyncBreakdown breakdown = f.stateOf(pendingSyncBreakdownProvider).value();
    // The oldest time is taken over all groups together: the smallest of 30, 20 and 40.
    EXPECT_EQ(breakdown.oldestAt, 20);
    // The test does not rely on the order in which rows arrive. Sorted by collection, "?" comes
    // before "Orders".
    std::sort(breakdown.rows.begin(), breakdown.rows.end(),
              [](const auto &a, const auto &b) { return a.collection < b.collection; });
    EXPECT_EQ(breakdown.rows,
              (QList<SyncBreakdownLine>{{"?", 1, "create"}, {"Orders", 2, "create"}}));
}

// Follows a write from the main database into the outbox. One queued entry and two kept ones make
// 3 pending, and the total has to stay 3 once the kept ones are queued as well.
TEST(SyncStatusProvidersTest, WritesStoredButNotQueuedCountAsPendingUntilQueued)
{
    Fixture f(AppMode::Pro);
    f.queue("a", 30, "Orders");
    ASSERT_TRUE(f.countsBecome(1, 0));
    f.keepUnqueued("kept-1", 10, "Orders");
    f.keepUnqueued("kept-2", 10, "Stocks");
    // A commit that keeps a write reads the counts again, with no signal moved.
    ASSERT_TRUE(f.countsBecome(3, 0));
    // The breakdown merges both sources: "Orders" holds a and kept-1, "Stocks" holds kept-2 alone,
    // and the oldest time, 10, comes from the kept rows and not from the queued one at 30.
    EXPECT_TRUE(waitUntil([&] {
        const AsyncValue<PendingSyncBreakdown> b = f.stateOf(pendingSyncBreakdownProvider);
        if (b.isLoading() || !b.hasValue() || b.value().rows.size() != 2)
            return false;
        QList<SyncBreakdownLine> rows = b.value().rows;
        std::sort(rows.begin(), rows.end(),
                  [](const auto &x, const auto &y) { return x.collection < y.collection; });
        return b.value().oldestAt == 10
               && rows
                      == QList<SyncBreakdownLine>{{"Orders", 2, "create"}, {"Stocks", 1, "create"}};
    }));

    // Once queued they are the outbox's: counted once.
    PendingSyncWrites kept(*f.main, f.store);
    runAsync([&kept] { (void)kept.repair(); }).waitForFinished();
    f.container.read(localWriteSignalProvider)->bump();
    ASSERT_TRUE(f.countsBecome(3, 0));
    // This count reads the outbox alone, so 3 shows that the repair really moved both kept writes
    // there. Counting them in both places would make 5.
    EXPECT_EQ(f.store.pendingCount(), 3);
}

TEST(SyncStatusProvidersTest, AProStartQueuesWhatACrashLeftOutOfTheOutbox)
{
    Fixture lite(AppMode::Lite);
    lite.keepUnqueued("kept-1", 10, "Orders");
    // The fixture does not listen to this provider itself. The kept rows have to be stored before
    // the listen, because that is what sets the repair going.
    lite.container.listen<std::shared_ptr<FutureNotifier<int>>>(unqueuedWritesRepairProvider,
                                                                nullptr, [](const auto &) {});
    EXPECT_EQ(lite.stateOf(unqueuedWritesRepairProvider).value(), 0);
    EXPECT_EQ(lite.store.pendingCount(), 0);

    Fixture pro(AppMode::Pro);
    pro.keepUnqueued("kept-1", 10, "Orders");
    pro.keepUnqueued("kept-2", 11, "Stocks");
    pro.container.listen<std::shared_ptr<FutureNotifier<int>>>(unqueuedWritesRepairProvider,
                                                               nullptr, [](const auto &) {});
    ASSERT_TRUE(waitUntil([&] {
        const AsyncValue<int> repaired = pro.stateOf(unqueuedWritesRepairProvider);
        return !repaired.isLoading() && repaired.hasValue();
    }));
    // The provider's value is the number of writes it put into the outbox, here kept-1 and kept-2.
    // In Lite the same provider answers 0 and leaves the outbox empty.
    EXPECT_EQ(pro.stateOf(unqueuedWritesRepairProvider).value(), 2);
    EXPECT_EQ(pro.store.pendingCount(), 2);
    ASSERT_TRUE(pro.countsBecome(2, 0));
}

TEST(SyncStatusProvidersTest, AFailedReadIsTheProvidersErrorAndCountsAsZero)
{
    Fixture f(AppMode::Pro);
    f.queue("a", 1);
    // With the database closed the next reads fail, and the bump below asks for them. The store
    // works on the same connection, so it is of no use from here on.
    f.db->close();
    f.container.read(syncQueueRevisionProvider)->bump();
    ASSERT_TRUE(waitUntil([&] { return f.stateOf(pendingSyncCountProvider).hasError(); }));
    ASSERT_TRUE(waitUntil([&] { return f.stateOf(deadSyncCountProvider).hasError(); }));
    // One entry was queued, yet there is no summary: a count in error is taken as zero, and zero
    // dead and zero pending while online means nothing to show.
    EXPECT_EQ(f.container.read(syncStatusProvider), std::nullopt);
}

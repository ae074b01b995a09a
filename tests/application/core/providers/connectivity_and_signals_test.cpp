/*
 * Checks three things that tell the application about its surroundings: the online flag, the
 * revision counters that move when a database commits, and the rules for the sync summary.
 * Connectivity is faked by a watcher whose first answer and later reports the test controls. The
 * counter tests write to in-memory databases through a worker and then wait, because a counter may
 * move after the write has returned. Where a counter must not move, the test watches it for a
 * while instead.
 */
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/sync/sync_status.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_store.h"
#include "application/production/data/production_repository.h"
#include "application/production/production_providers.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace {

// Covers both ways the flag learns its value: check() is the answer to a question, report() an
// announcement. A report leaves the stored answer as it is.
class FakeConnectivityWatcher final : public ConnectivityWatcher
{
public:
    explicit FakeConnectivityWatcher(std::optional<QList<ConnectionKind>> now)
        : m_now(std::move(now))
    {}
    QList<ConnectionKind> check() override
    {
        // Turns a missing answer into the failure that a watcher raises when it cannot tell.
        if (!m_now)
            throw AppException(QStringLiteral("no answer"));
        return *m_now;
    }
    void report(const QList<ConnectionKind> &kinds) { Q_EMIT kindsChanged(kinds); }

private:
    // No value and an empty list differ: without a value check() throws, while an empty list is an
    // answer that means offline.
    std::optional<QList<ConnectionKind>> m_now;
};

} // namespace

TEST(ConnectivityTest, OnlineFlagFollowsReports)
{
    // One kind other than None is enough to be online; an empty list counts as offline.
    EXPECT_FALSE(isOnlineFor({ConnectionKind::None}));
    EXPECT_FALSE(isOnlineFor({}));
    EXPECT_TRUE(isOnlineFor({ConnectionKind::Wifi, ConnectionKind::None}));

    auto watcher = std::make_shared<FakeConnectivityWatcher>(std::nullopt);
    ProviderContainer container;
    // Has to come before the flag is first read, since that is when the watcher is taken up.
    container.overrideWithValue<std::shared_ptr<ConnectivityWatcher>>(connectivityWatcherProvider,
                                                                      watcher);
    QList<bool> heard;
    container.listen<bool>(
        isOnlineProvider, nullptr, [&heard](const bool &v) { heard << v; }, true);
    watcher->report({ConnectionKind::None});
    watcher->report({ConnectionKind::Ethernet});
    // The first true is the value before a report came in: a failed check counts as online, so a
    // silent platform does not lock the user out. The two reports then give false and true.
    EXPECT_EQ(heard, (QList<bool>{true, false, true}));
}

namespace {

// A container over in-memory databases, as the signals follow their commits.
struct SignalsFixture
{
    // The overrides are in place before a test reads its first signal, so the signals attach to
    // these databases.
    SignalsFixture()
    {
        container.overrideWithValue(appDatabaseProvider, db);
        container.overrideWithValue(syncDatabaseProvider, syncDb);
    }

    // Blocks until the write is done, so the lambda may capture locals by reference. It does not
    // wait for the signals, hence the waitUntil() calls after it.
    void onWorker(const std::function<void()> &write) { runAsync(write).waitForFinished(); }

    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    // An in-memory SQLite database lasts as long as its connection, so each fixture starts empty.
    std::shared_ptr<SyncDatabase> syncDb =
        std::make_shared<SyncDatabase>(std::make_unique<DatabaseConnection>(":memory:"));
    // Built from the sync database, so it must be declared after it.
    SyncStore store{*syncDb};
    // Declared last and thus destroyed first, while the databases that its providers use still
    // exist.
    ProviderContainer container;
};

} // namespace

TEST(ChangeSignalsTest, CommitsMoveTheSignalsOfWhatTheyTouched)
{
    SignalsFixture f;
    // The three counters are read before the first write, so that they exist when it commits.
    const auto data = f.container.read(dataRevisionProvider);
    const auto localWrite = f.container.read(localWriteSignalProvider);
    const auto queue = f.container.read(syncQueueRevisionProvider);

    // A business write, whoever commits it: the data revision alone, once for the burst.
    f.onWorker([&] {
        f.db->connection().execute(QStringLiteral("INSERT INTO customers (id, name) VALUES "
                                                  "('c1', 'Ani')"));
        f.db->connection().execute(QStringLiteral("UPDATE customers SET name = 'Ana'"));
    });
    // Two statements, one step. The wait could also pass on its way to 2; the check at the end of
    // the test, which wants the counter still at 1, rules that out.
    ASSERT_TRUE(waitUntil([&] { return data->state() == 1; }));

    // A write the outbox takes in: the local-write signal and the outbox's.
    f.onWorker([&] {
        f.store.enqueue(QStringLiteral("e1"), QStringLiteral("Customers"), QStringLiteral("create"),
                        QStringLiteral("c1"), QStringLiteral("{}"), std::nullopt, 1);
    });
    ASSERT_TRUE(waitUntil([&] { return localWrite->state() == 1 && queue->state() == 1; }));

    // A push's answer changes the outbox only.
    f.onWorker([&] { f.store.markDone(QStringLiteral("e1")); });
    ASSERT_TRUE(waitUntil([&] { return queue->state() == 2; }));
    // Covers all the writes above: neither the outbox entry nor its completion may count as
    // business data, and markDone() may not count as a local write.
    EXPECT_TRUE(staysFalse([&] { return data->state() != 1 || localWrite->state() != 1; }));
}

// Production data is part of the sync state: its writes move the sync revision as well.
TEST(ChangeSignalsTest, ProductionWritesMoveTheSyncRevision)
{
    SignalsFixture f;
    f.container.overrideWithValue(appModeProvider, AppMode::Lite);
    // Seeds the flour and the bread that the recipe joins. This happens before the sync revision
    // is read, as the seed is not the write under test.
    f.db->connection().executeScript(QStringLiteral(
        "INSERT INTO products (id, name) VALUES ('p-tepung', 'Tepung'), ('p-roti', 'Roti');"
        "INSERT INTO items (id, product, name, item_role, stock_enabled) VALUES"
        " ('a', 'p-tepung', 'Tepung', 'raw_material', 1), ('roti', 'p-roti', 'Roti', "
        "'sellable', 1);"));
    const auto sync = f.container.read(syncRevisionProvider);
    const std::shared_ptr<ProductionRepository> production =
        f.container.read(productionRepositoryProvider);
    f.onWorker([&] {
        // Making one recipe for 'roti' that uses 2 of item 'a' is a production write, and moves
        // the revision by one.
        production->saveRecipe(QStringLiteral("roti"), ProductionMode::Stock, true,
                               {{std::nullopt, QStringLiteral("a"), 2}});
    });
    EXPECT_TRUE(waitUntil([&] { return sync->state() == 1; }));
    // Any other business write leaves it alone.
    f.onWorker([&] {
        f.db->connection().execute(QStringLiteral("INSERT INTO customers (id, name) VALUES "
                                                  "('c1', 'Ani')"));
    });
    EXPECT_TRUE(staysFalse([&] { return sync->state() != 1; }));
}

TEST(ChangeSignalsTest, BumpsCountUpAndStayPerCollection)
{
    SignalsFixture f;
    ProviderContainer &container = f.container;
    auto data = container.read(dataRevisionProvider);
    // bump() returns the new count, so the first call on a fresh counter gives 1.
    EXPECT_EQ(data->bump(), 1);
    EXPECT_EQ(data->bump(), 2);
    container.read(collectionRevisionProvider(QStringLiteral("Orders")))->bump();
    EXPECT_EQ(container.read(collectionRevisionProvider(QStringLiteral("Orders")))->state(), 1);
    // The counters are keyed by collection name: bumping Orders leaves Stocks at 0.
    EXPECT_EQ(container.read(collectionRevisionProvider(QStringLiteral("Stocks")))->state(), 0);
    EXPECT_EQ(container.read(syncQueueRevisionProvider)->state(), 0);
}

TEST(SyncStatusTest, SummaryRules)
{
    // The arguments are mode, online, pending, failed and whether live updates are missing; the
    // summary lists failed before pending, so (5, 3) becomes {3, 5}. The first match wins: Lite
    // has no summary, then offline, failed, pending, and last the missing live updates. With none
    // of these there is nothing to show and the result is empty.
    EXPECT_EQ(syncSummaryFor(AppMode::Lite, false, 4, 2, true), std::nullopt);
    EXPECT_EQ(syncSummaryFor(AppMode::Pro, false, 0, 0), (SyncSummary{0, 0, SyncState::Offline}));
    EXPECT_EQ(syncSummaryFor(AppMode::Pro, false, 0, 0, true),
              (SyncSummary{0, 0, SyncState::Offline}));
    EXPECT_EQ(syncSummaryFor(AppMode::Pro, true, 5, 3), (SyncSummary{3, 5, SyncState::Failed}));
    EXPECT_EQ(syncSummaryFor(AppMode::Pro, true, 0, 3, true), (SyncSummary{3, 0, SyncState::Failed}));
    EXPECT_EQ(syncSummaryFor(AppMode::Pro, true, 5, 0), (SyncSummary{0, 5, SyncState::Pending}));
    EXPECT_EQ(syncSummaryFor(AppMode::Pro, true, 5, 0, true),
              (SyncSummary{0, 5, SyncState::Pending}));
    EXPECT_EQ(syncSummaryFor(AppMode::Pro, true, 0, 0), std::nullopt);
    EXPECT_EQ(syncSummaryFor(AppMode::Pro, true, 0, 0, true),
              (SyncSummary{0, 0, SyncState::NoLiveUpdates}));
}

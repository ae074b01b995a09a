/*
 * Runs SyncStore against an in-memory SQLite database and checks how outbox entries move between
 * pending, dead and done, how local and cloud ids are paired, and what a clear or a rollback
 * leaves behind. A test builds its own Fixture, so no rows carry over from one test to the next.
 * Writes go in through the store with small made-up timestamps. Results are read back through the
 * store or by plain SQL on the same connection, which shows rows that the store's lists leave out.
 * Several tests also use that connection to plant rows or triggers that the store's own calls
 * would not create.
 */
#include "data/sync/sync_store.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Pairs a database with the store working on it, so a test can act through the store and look at
// the tables underneath it.
struct Fixture
{
    Fixture()
        : db(std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")))
        , store(db)
    {}

    // The defaults give entries the same collection, row and operation, so tests that rely on them
    // tell entries apart by id alone. The payload is fixed because no test here depends on its
    // content. createdAt decides the place in the queue.
    void queue(const QString &id, qint64 createdAt, const QString &collection = "Orders",
               const QString &localPk = "o1", const QString &op = "create")
    {
        store.enqueue(id, collection, op, localPk, QStringLiteral("{}"), std::nullopt, createdAt);
    }

    // Reads the row whatever its status, so done and dead entries can be inspected too. An id with
    // no row gives a default-constructed entry, which is how a test recognises a discarded one by
    // its empty id.
    [[nodiscard]] SyncOutboxData entry(const QString &id)
    {
        const QList<ResultRow> rows =
            db.connection().select(QStringLiteral("SELECT * FROM sync_outbox WHERE id = ?"), {id});
        return rows.isEmpty() ? SyncOutboxData() : SyncOutboxData::fromRow(rows.first());
    }

    // Keeps the order of the rows, so comparing the result with a list checks the sorting of the
    // query as well as its content.
    [[nodiscard]] QStringList idsOf(const QList<SyncOutboxData> &rows) const
    {
        QStringList ids;
        for (const SyncOutboxData &row : rows)
            ids << row.id;
        return ids;
    }

    // Renders pairs as "local/cloud", for example "L2/Y". The result is sorted because the
    // expectations are about which pairs exist, not the order in which allMappings returns them.
    [[nodiscard]] QStringList mappings(const QString &collection)
    {
        QStringList pairs;
        for (const IdPair &pair : store.allMappings(collection))
            pairs << pair.localId + QLatin1Char('/') + pair.cloudId;
        pairs.sort();
        return pairs;
    }

    // Must stay declared before store: members are constructed in this order, and store is
    // constructed from db. Destruction runs the other way, so the store goes first.
    SyncDatabase db;
    SyncStore store;
};

} // namespace

// Covers when an entry becomes due, the order of due entries, and what a second enqueue of the
// same id resets.
TEST(SyncStoreTest, DueRuleAndQueueOrder)
{
    Fixture f;
    f.queue("later", 20);
    f.queue("first", 10);
    f.queue("stock", 15, "Stocks", "7");
    // The arguments after the id are the attempt count, the error text and the time of the next
    // attempt, here one past the due time of "first".
    f.store.markRetry("later", 1, "HTTP 500", 101);
    f.store.deferNetwork("first", "NET timeout", 100);

    // Due when nextAttemptAt equals now, not a second before.
    EXPECT_EQ(f.idsOf(f.store.pending(100)), (QStringList{"first", "stock"}));
    // Due entries come in order of createdAt (10, 15, 20), not of due time: "stock" was due from
    // the start, yet it stays behind "first", which had to wait until 100.
    EXPECT_EQ(f.idsOf(f.store.pending(101)), (QStringList{"first", "stock", "later"}));
    EXPECT_EQ(f.idsOf(f.store.pendingForCollection("Orders", 101)),
              (QStringList{"first", "later"}));
    EXPECT_EQ(f.entry("first").attempts, 0); // a network deferral counts no attempt
    EXPECT_EQ(f.entry("later").attempts, 1);
    EXPECT_EQ(f.entry("later").lastError, QStringLiteral("HTTP 500"));

    // Re-queueing an id replaces the entry whole.
    f.store.markDead("later", "HTTP 400");
    // The old row was dead with one attempt, an error and a due time of 101. The new one is
    // pending, with attempts and due time at 0, no error, and createdAt 30 in place of 20.
    f.queue("later", 30);
    EXPECT_EQ(f.entry("later"),
              (SyncOutboxData{"later", "Orders", "create", "o1", "{}", std::nullopt, 30, 0, 0,
                              std::nullopt, "pending", std::nullopt}));
}

// Lists are limited to 200 pending entries, 100 for one collection and 50 dead ones, while the
// counters report the full numbers.
TEST(SyncStoreTest, PendingAndDeadListsAreCappedWhileCountsAreNot)
{
    Fixture f;
    f.db.transaction([&] {
        for (int i = 0; i < 260; ++i) {
            // The p entries run backwards in time, p0 at 1000 down to p259 at 741, and the d
            // entries forwards from 2000. Insertion order therefore differs from queue order, and
            // a list that merely followed insertion would fail.
            f.queue(QStringLiteral("p%1").arg(i), 1000 - i);
            f.queue(QStringLiteral("d%1").arg(i), 2000 + i);
        }
        // Turns d0 to d59 dead, which leaves 260 p entries and 200 d entries pending, 460
        // together.
        for (int i = 0; i < 60; ++i)
            f.store.markDead(QStringLiteral("d%1").arg(i), "gone");
    });

    // The 200 oldest of 460 pending entries.
    const QList<SyncOutboxData> due = f.store.pending(0);
    // An ASSERT rather than an EXPECT, because first() and last() below need a list that is not
    // empty.
    ASSERT_EQ(due.size(), 200);
    EXPECT_EQ(due.first().id, QStringLiteral("p259"));
    // The p entries from 259 down to 60 are exactly 200, with createdAt from 741 to 940, so the
    // cap cuts off the newer ones.
    EXPECT_EQ(due.last().id, QStringLiteral("p60"));
    EXPECT_TRUE(std::is_sorted(due.begin(), due.end(), [](const auto &a, const auto &b) {
        return a.createdAt < b.createdAt;
    }));
    EXPECT_EQ(f.store.pendingForCollection("Orders", 0).size(), 100);
    EXPECT_EQ(f.store.pendingCount(), 460);

    const QList<SyncOutboxData> dead = f.store.deadEntries();
    ASSERT_EQ(dead.size(), 50);
    EXPECT_EQ(dead.first().id, QStringLiteral("d59")); // newest first
    // Fifty entries from d59 (2059) down to d10 (2010); the ten oldest dead ones fall outside the
    // cap.
    EXPECT_EQ(dead.last().id, QStringLiteral("d10"));
    EXPECT_EQ(f.store.deadCount(), 60);
}

// Each transition is checked for the fields it must leave alone as well as for those it changes.
TEST(SyncStoreTest, TransitionsKeepWhatTheyDoNotSet)
{
    Fixture f;
    f.queue("a", 1);
    f.queue("b", 2);
    f.queue("c", 3);
    f.store.markRetry("a", 3, "HTTP 502", 500);
    // Attempts and due time are set to non-zero values first, so that markDead keeping them and
    // reviveDead clearing them are both visible.
    f.store.markRetry("b", 2, "HTTP 409", 400);
    f.store.markDead("b", "HTTP 400");
    f.store.markDone("c");
    f.store.markDone("missing"); // a discarded id is no error

    EXPECT_EQ(f.entry("b").attempts, 2); // markDead keeps attempts and due time
    EXPECT_EQ(f.entry("b").nextAttemptAt, 400);

    // Makes the pending entry "a" due at once by zeroing its attempts and due time (3 and 500
    // before). The last error stays.
    f.store.resetAttempts();
    EXPECT_EQ(f.entry("a").attempts, 0);
    EXPECT_EQ(f.entry("a").nextAttemptAt, 0);
    EXPECT_EQ(f.entry("a").lastError, QStringLiteral("HTTP 502"));
    EXPECT_EQ(f.entry("b").attempts, 2); // dead entries are not touched
    EXPECT_EQ(f.entry("b").status, QStringLiteral("dead"));

    // Unlike resetAttempts, this reaches dead entries: "b" returns to pending with attempts 2 and
    // due time 400 both set to 0, but keeps the error that killed it. The done entry "c" is not
    // brought back.
    f.store.reviveDead();
    EXPECT_EQ(f.entry("b"),
              (SyncOutboxData{"b", "Orders", "create", "o1", "{}", std::nullopt, 2, 0, 0,
                              QStringLiteral("HTTP 400"), "pending", std::nullopt}));
    EXPECT_EQ(f.entry("c").status, QStringLiteral("done"));

    f.store.discard("a");
    EXPECT_EQ(f.entry("a").id, QString());
    // With "a" discarded and "c" done, "b" is the one pending entry left.
    EXPECT_EQ(f.store.oldestPending()->id, QStringLiteral("b"));
}

// Finishing the writes of one row must match both collection and local key, cover any operation,
// and include dead entries along with pending ones.
TEST(SyncStoreTest, EntityWritesDoneFinishesDeadRowsToo)
{
    Fixture f;
    f.queue("pending", 1, "Orders", "o1");
    f.queue("dead", 2, "Orders", "o1", "update");
    f.queue("other row", 3, "Orders", "o2");
    f.queue("other collection", 4, "Customers", "o1");
    f.store.markDead("dead", "HTTP 400");
    // Makes SQLite abort an update of a row that is already done, which a check of the final
    // status could not detect. A TEMP trigger belongs to the connection that created it, so it has
    // to be set up on the one the store uses.
    f.db.connection().execute(QStringLiteral(
        "CREATE TEMP TRIGGER done_again BEFORE UPDATE ON sync_outbox WHEN OLD.status = 'done' "
        "BEGIN SELECT RAISE(ABORT, 'done row written again'); END"));
    f.queue("done", 5, "Orders", "o1");
    // Passes the trigger, because OLD.status is still pending when this update runs.
    f.store.markDone("done");

    f.store.markEntityWritesDone("Orders", "o1"); // would abort if it rewrote the done row
    EXPECT_EQ(f.entry("pending").status, QStringLiteral("done"));
    EXPECT_EQ(f.entry("dead").status, QStringLiteral("done"));
    EXPECT_EQ(f.entry("other row").status, QStringLiteral("pending"));
    EXPECT_EQ(f.entry("other collection").status, QStringLiteral("pending"));
}

// Mixes pending, dead and done entries over several collections, so each count has something it
// must leave out.
TEST(SyncStoreTest, CountsBreakdownAndUnfinishedStocks)
{
    Fixture f;
    f.queue("1", 5, "Orders", "o1");
    f.queue("2", 3, "Orders", "o2");
    f.queue("3", 4, "Orders", "o3", "update");
    f.queue("4", 6, "Stocks", "11");
    f.queue("5", 7, "Stocks", "12");
    f.queue("6", 8, "Stocks", "13");
    // An entry with neither collection nor operation still counts. The count map lists it under
    // the empty name, whereas the breakdown shows "?" for both.
    f.queue("7", 9, "", "x", "");
    f.queue("8", 2, "Customers", "c1");
    f.store.markDead("5", "HTTP 400");
    f.store.markDone("6");
    f.store.markDone("8");

    // Entries 1, 2, 3, 4 and 7 are pending; 5 is dead, 6 and 8 are done.
    EXPECT_EQ(f.store.pendingCount(), 5);
    EXPECT_EQ(f.store.deadCount(), 1);
    EXPECT_EQ(f.store.pendingCountForCollection("Orders"), 3);
    EXPECT_EQ(f.store.pendingCountForCollection("Customers"), 0);
    // Customers has no key at all, since its single entry is done; asking for that collection
    // directly gives 0.
    EXPECT_EQ(f.store.pendingCountByCollection(),
              (QMap<QString, int>{{"", 1}, {"Orders", 3}, {"Stocks", 1}}));
    QList<SyncBreakdownLine> lines = f.store.pendingBreakdown();
    // Sorted here so that the comparison does not depend on the order of the breakdown. "?" comes
    // before capital letters in character order, which puts it first below.
    std::sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) {
        return std::tie(a.collection, a.op) < std::tie(b.collection, b.op);
    });
    EXPECT_EQ(lines, (QList<SyncBreakdownLine>{{"?", 1, "?"},
                                               {"Orders", 2, "create"},
                                               {"Orders", 1, "update"},
                                               {"Stocks", 1, "create"}}));
    // Entry 8 is older, at 2, but done, so the oldest pending one is entry 2 at 3.
    EXPECT_EQ(f.store.oldestPending()->id, QStringLiteral("2"));
    // Takes no collection, yet the result holds Stocks keys alone: the pending keys of Orders do
    // not appear. Key 12 is included although its write is dead.
    EXPECT_EQ(f.store.unfinishedLocalPks(), (QSet<QString>{"11", "12"}));
    // One row's writes: pending or dead count, done ones and other collections do not.
    EXPECT_TRUE(f.store.hasUnfinishedWrite("Stocks", "11"));
    EXPECT_TRUE(f.store.hasUnfinishedWrite("Stocks", "12"));
    EXPECT_FALSE(f.store.hasUnfinishedWrite("Stocks", "13"));
    EXPECT_FALSE(f.store.hasUnfinishedWrite("Customers", "c1"));
    EXPECT_FALSE(f.store.hasUnfinishedWrite("Customers", "11"));
}

// Puts sync data of every kind in place, then checks that a full clear empties six tables but
// spares the branch prices.
TEST(SyncStoreTest, ClearAllSyncDataKeepsBranchPrices)
{
    Fixture f;
    f.queue("1", 1);
    f.store.putMapping("Orders", "o1", "c1");
    f.store.setWatermark("Orders", "2024-01-01T00:00:00.000Z");
    f.store.setMigrationState(QString(MigrationKey::StocksBranchV1));
    f.store.putMergedIds("Units", {{"c1", "u-merged"}});
    f.store.oweOrderNumber("o1", "SO-240101001");
    DatabaseConnection &c = f.db.connection();
    c.execute(QStringLiteral("INSERT INTO branch_item_prices (id, branch, item) VALUES "
                             "('bp', 'b1', 'i1')"));

    f.store.clearAllSyncData();
    // The table name is pasted into the SQL because SQLite cannot bind a name as a parameter. The
    // trace tells which table failed.
    for (const char *table : {"sync_outbox", "id_map", "id_map_merged", "order_numbers_owed",
                              "sync_state", "migration_state"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0);
    }
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM branch_item_prices")).toInt(), 1);
}

// The list given to the clear names the collections about to be refilled. Their outbox entries go,
// while pending and dead writes of other collections survive.
TEST(SyncStoreTest, ClearingForARefillKeepsOnlyUnsentWritesOfOtherCollections)
{
    Fixture f;
    f.queue("order", 1, "Orders", "o1");
    f.queue("supplier", 2, "Suppliers", "s1");
    f.queue("table", 3, "DiningTables", "t1", "update");
    f.queue("table-done", 4, "DiningTables", "t2");
    f.store.markDead("table", "ditolak");
    f.store.markDone("table-done");
    f.store.putMapping("Suppliers", "s0", "c0");
    f.store.setWatermark("Suppliers", "2024-01-01T00:00:00.000Z");
    // These pairs hold the cloud id first and the local id second; the lookup below goes from
    // local to cloud.
    f.store.putMergedIds("Suppliers", {{"c0", "s-merged"}});

    f.store.clearAllSyncData(QStringList{"Orders", "Customers"});
    EXPECT_EQ(f.store.mergedCloudIdFor("Suppliers", "s-merged"), std::nullopt);
    EXPECT_EQ(f.idsOf(f.store.pending(100)), QStringList({"supplier"}));
    EXPECT_EQ(f.idsOf(f.store.deadEntries()), QStringList({"table"}));
    EXPECT_EQ(f.entry("table").lastError, QStringLiteral("ditolak"));
    // Mappings, merged ids and the watermark of Suppliers go even though Suppliers is not on the
    // list; just its unsent write was kept.
    EXPECT_TRUE(f.store.allMappings("Suppliers").isEmpty());
    EXPECT_FALSE(f.store.watermark("Suppliers"));

    // Nothing replaced: every unsent write stays.
    f.queue("order-2", 5, "Orders", "o2");
    // An empty list is not the same as no argument: the call without one empties the outbox, this
    // one drops no unsent write.
    f.store.clearAllSyncData(QStringList());
    EXPECT_EQ(f.idsOf(f.store.pending(100)), QStringList({"supplier", "order-2"}));
}

// Within a collection, a local id has at most one cloud id and the reverse, so storing a pair
// removes whatever row held either side. Note the argument order: putMapping takes local then
// cloud, while an IdPair in a list is cloud then local.
TEST(SyncStoreTest, PutMappingDisplacesAPairFromEitherSide)
{
    Fixture f;
    f.store.putMapping("Orders", "L1", "X");
    f.store.putMapping("Orders", "L2", "X"); // X moves to L2: the row of L1 goes
    EXPECT_EQ(f.store.localIdFor("Orders", "X"), QStringLiteral("L2"));
    EXPECT_EQ(f.store.cloudIdFor("Orders", "L1"), std::nullopt);

    f.store.putMapping("Orders", "L2", "Y"); // L2 moves to Y: nothing points to X any more
    EXPECT_EQ(f.store.cloudIdFor("Orders", "L2"), QStringLiteral("Y"));
    EXPECT_EQ(f.store.localIdFor("Orders", "X"), std::nullopt);

    // Both sides at once: L3/Z and L4/W exist, the pair L3/W takes one from each.
    f.store.putMapping("Orders", "L3", "Z");
    f.store.putMapping("Orders", "L4", "W");
    // Removes both L3/Z and L4/W, which leaves L4 and Z without a partner.
    f.store.putMapping("Orders", "L3", "W");
    EXPECT_EQ(f.mappings("Orders"), (QStringList{"L2/Y", "L3/W"}));

    // Later pairs win inside one call; an older pair of L1 with another cloud id stays.
    f.store.putMapping("Orders", "L1", "V");
    // The last owner of Q is L5, so L1 is not paired with Q and its earlier row L1/V has no reason
    // to go.
    f.store.putMappings("Orders", {{"Q", "L1"}, {"Q", "L5"}});
    EXPECT_EQ(f.mappings("Orders"), (QStringList{"L1/V", "L2/Y", "L3/W", "L5/Q"}));

    // Equal ids are a pair like any other, and collections never touch each other.
    f.store.putMapping("Customers", "Y", "Y");
    EXPECT_EQ(f.mappings("Customers"), (QStringList{"Y/Y"}));
    EXPECT_EQ(f.store.cloudIdFor("Orders", "L2"), QStringLiteral("Y"));
    // An empty list changes nothing; it does not mean replacing the collection's pairs with none.
    f.store.putMappings("Customers", {});
    EXPECT_EQ(f.mappings("Customers"), (QStringList{"Y/Y"}));
}

// Covers the single lookup with a local id already at hand, and the bulk lookup with repeated and
// unknown ids.
TEST(SyncStoreTest, LookUpsOfLocalIds)
{
    Fixture f;
    f.store.putMappings("Items", {{"c1", "l1"}, {"c2", "l2"}});
    EXPECT_EQ(f.store.localIdFor("Items", "c1", QString()), QStringLiteral("l1"));
    // A local id the caller already has wins over the stored one, and is returned even for a cloud
    // id without a mapping.
    EXPECT_EQ(f.store.localIdFor("Items", "c1", QStringLiteral("mine")), QStringLiteral("mine"));
    EXPECT_EQ(f.store.localIdFor("Items", "nope", QStringLiteral("mine")), QStringLiteral("mine"));

    // A pair written around the store: the first row read wins.
    f.db.connection().execute(QStringLiteral("INSERT INTO id_map VALUES ('Items', 'l9', 'c1')"));
    // Cloud id c1 now has two rows and is also asked for twice, but gives one entry. The unknown
    // id is left out of the result rather than mapped to an empty value.
    EXPECT_EQ(f.store.localIdsFor("Items", {"c1", "c2", "c1", "none"}),
              (QHash<QString, QString>{{"c1", "l1"}, {"c2", "l2"}}));
    EXPECT_TRUE(f.store.localIdsFor("Items", {}).isEmpty());
}

// A large batch must be all or nothing, including the removal of earlier owners, even though the
// work is split into several statements.
TEST(SyncStoreTest, ManyPairsAreStoredInOneTransactionAcrossLookUpRuns)
{
    Fixture f;
    // Old owners of cloud ids from all three delete runs.
    f.store.putMappings("Orders", {{"c0", "old0"}, {"c250", "old250"}, {"c449", "old449"}});
    QList<IdPair> pairs;
    QStringList cloudIds;
    for (int i = 0; i < 450; ++i) {
        pairs.append({QStringLiteral("c%1").arg(i), QStringLiteral("l%1").arg(i)});
        cloudIds << pairs.last().cloudId;
    }

    // A failure at the last row leaves everything as it was.
    DatabaseConnection &c = f.db.connection();
    // Refuses the last of the 450 pairs, so the failure comes once earlier work may have been
    // done. The three old pairs must then reappear, not just the new ones vanish.
    c.execute(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON id_map WHEN "
                             "NEW.local_id = 'l449' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_THROW(f.store.putMappings("Orders", pairs), DatabaseException);
    EXPECT_EQ(f.mappings("Orders"), (QStringList{"old0/c0", "old250/c250", "old449/c449"}));

    // Without this the second call would be refused as well.
    c.execute(QStringLiteral("DROP TRIGGER refuse"));
    f.store.putMappings("Orders", pairs);
    // The size is 450 and not 453 because the three old owners lost their cloud ids to new local
    // ids.
    EXPECT_EQ(f.store.allMappings("Orders").size(), 450);
    const QHash<QString, QString> found = f.store.localIdsFor("Orders", cloudIds);
    EXPECT_EQ(found.size(), 450);
    EXPECT_EQ(found.value("c0"), QStringLiteral("l0"));
    EXPECT_EQ(found.value("c250"), QStringLiteral("l250"));
    EXPECT_EQ(found.value("c449"), QStringLiteral("l449"));
}

// A watermark is kept per collection and overwritten by a later one. Migration markers are
// separate keys, of which migrationState() reports one.
TEST(SyncStoreTest, WatermarksAndMigrationMarkers)
{
    Fixture f;
    EXPECT_EQ(f.store.watermark("Orders"), std::nullopt);
    f.store.setWatermark("Orders", "2024-01-01T00:00:00.000Z");
    f.store.setWatermark("Orders", "2024-02-01T00:00:00.000Z");
    EXPECT_EQ(f.store.watermark("Orders"), QStringLiteral("2024-02-01T00:00:00.000Z"));
    EXPECT_EQ(f.store.watermark("Stocks"), std::nullopt);

    f.store.setMigrationState(QString(MigrationKey::ProMigration));
    f.store.setMigrationState(QString(MigrationKey::CloudMirror));
    // Two other markers are set by now, yet the state is still empty, so it does not answer for
    // just any finished migration.
    EXPECT_EQ(f.store.migrationState(), std::nullopt);
    f.db.connection().execute(
        QStringLiteral("INSERT INTO migration_state VALUES ('stocks_branch_v1', 'partial')"));
    // Replaces the "partial" value planted above; an insert that skipped existing keys would leave
    // it there.
    f.store.setMigrationState(QString(MigrationKey::StocksBranchV1));
    EXPECT_EQ(f.store.migrationState(), QStringLiteral("done"));
}

// The exception thrown is not a database one, which shows that any failure in the callback undoes
// its writes and still reaches the caller.
TEST(SyncStoreTest, TransactionRollsBackOnAThrow)
{
    Fixture f;
    EXPECT_THROW(f.store.transaction([&] {
        f.queue("1", 1);
        f.store.putMapping("Orders", "o1", "c1");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(f.store.pendingCount(), 0);
    EXPECT_TRUE(f.store.allMappings("Orders").isEmpty());
    // The callback's result is passed through, and the store accepts a new transaction after the
    // rollback.
    EXPECT_EQ(f.store.transaction([&] { return 7; }), 7);
}

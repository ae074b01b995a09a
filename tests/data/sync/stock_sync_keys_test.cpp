/*
 * Checks how the main database comes to hold a sync key for each local stock row in
 * stock_sync_keys. fillOwed gathers keys from the sync store and from pending_sync_writes for a
 * file that kept none, and keepSent records the keys of sent entries. A test seeds both databases
 * with queue(), keepWrite() and putMapping(), makes the call and reads the table back with keys().
 * owe() has to come before fillOwed, which copies only while the step is owed.
 */
#include "data/sync/stock_sync_keys.h"

#include "data/local/database_connection.h"
#include "data/local/schema_upkeep.h"
#include "data/sync/sync_keys.h"
#include "support/sync_testbed.h"

#include <gtest/gtest.h>

namespace {

class StockSyncKeysTest : public ::testing::Test, protected SyncTestbed
{
protected:
    // The file came from a version that kept no keys.
    void owe()
    {
        // Without its row in upkeep_done the step counts as owed again, so fillOwed has work to
        // do.
        main().execute(QStringLiteral("DELETE FROM upkeep_done WHERE step = ?"),
                       {QString::fromLatin1(SchemaUpkeep::stockKeysStep)});
    }
    void queue(const QString &id, const QString &collection, const QString &op,
               const QString &localPk, const Json &payload, const char *status = "pending")
    {
        store.enqueue(id, collection, op, localPk, QString::fromStdString(payload.dump()),
                      std::nullopt, 1);
        if (qstrcmp(status, "done") == 0)
            store.markDone(id);
        else if (qstrcmp(status, "dead") == 0)
            store.markDead(id, QStringLiteral("ditolak"));
    }
    // A write kept beside its change, not known to be queued.
    void keepWrite(const QString &id, const QString &localPk, const QString &payload)
    {
        main().execute(QStringLiteral("INSERT INTO pending_sync_writes (id, collection, op, "
                                      "local_pk, payload, created_at) VALUES (?, 'Stocks', "
                                      "'create', ?, ?, 1)"),
                       {id, localPk, payload});
    }
    QStringList keys()
    {
        // The ids sort as numbers, so row 9 comes before row 10.
        return rowTexts(main(), QStringLiteral("SELECT stock_id, sync_key FROM stock_sync_keys "
                                               "ORDER BY stock_id"));
    }
    DatabaseConnection &main() { return mainDb.connection(); }

    StockSyncKeys kept{mainDb.connection()};
};

} // namespace

TEST_F(StockSyncKeysTest, AnEarlierVersionsFileKeepsTheKeysOfWhatItSentAndQueuedOnce)
{
    owe();
    // Paired: rows 1 and 2 (2 sent from the outbox too), a row of a text id, another collection.
    store.putMapping("Stocks", "1", "c1");
    // Row 2 has both a mapping and a sent entry with stock:two. Its expected key is made from
    // cloud id c2, so the mapping wins.
    store.putMapping("Stocks", "2", "c2");
    store.putMapping("Stocks", "kopi", "c-text");
    store.putMapping("Customers", "9", "cu-9");
    queue("e2", "Stocks", "create", "2", {{"local_id", "stock:two"}}, "done");
    queue("e3", "Stocks", "create", "3", {{"local_id", "stock:three"}}, "done");
    // Queued without a key of its own: it goes out with its entry's.
    queue("e4", "Stocks", "create", "4", {{"local_id", "4"}});
    // Sent twice by a migration run again: the first send made the row.
    queue("e5-again", "Stocks", "create", "5", {{"local_id", "stock:five-again"}});
    // The done entry beats the pending one queued before it, so row 5 gets stock:five and not
    // stock:five-again.
    queue("e5", "Stocks", "create", "5", {{"local_id", "stock:five"}}, "done");
    // Updates give no key and neither do other collections, so rows 6 and 7 stay out of the
    // result.
    queue("e6", "Stocks", "update", "6", {{"local_id", "stock:six"}});
    queue("e7", "Customers", "create", "7", {{"local_id", "7"}});
    queue("e8", "Stocks", "create", "8", {{"local_id", "checkout:o-1:stock:8"}}, "dead");
    keepWrite("m9", "9", QStringLiteral(R"({"local_id":"checkout:o-2:stock:9"})"));
    // This payload has no local_id, so the key is made from the write's own id: m10 gives
    // stock:m10.
    keepWrite("m10", "10", QStringLiteral(R"({"qty":1})"));
    // A row this version keyed already keeps its key.
    kept.keep(11, QStringLiteral("stock:eleven"));
    queue("e11", "Stocks", "create", "11", {{"local_id", "stock:other"}});

    kept.fillOwed(store);

    const QStringList filled = {"1 " + SyncKeys::pairedStockKey("c1"),
                                "2 " + SyncKeys::pairedStockKey("c2"),
                                "3 stock:three",
                                "4 stock:e4",
                                "5 stock:five",
                                "8 checkout:o-1:stock:8",
                                "9 checkout:o-2:stock:9",
                                "10 stock:m10",
                                "11 stock:eleven"};
    EXPECT_EQ(keys(), filled);
    EXPECT_FALSE(SchemaUpkeep::owes(main(), SchemaUpkeep::stockKeysStep));

    // Once: a later call copies nothing again.
    main().execute(QStringLiteral("DELETE FROM stock_sync_keys"));
    kept.fillOwed(store);
    EXPECT_TRUE(keys().isEmpty());
}

TEST_F(StockSyncKeysTest, ASyncFileThatCannotBeReadLeavesTheStepOwedAndTheKeptWritesKeysIn)
{
    owe();
    keepWrite("m1", "1", QStringLiteral(R"({"local_id":"stock:one"})"));
    store.putMapping("Stocks", "2", "c2");
    // With id_map gone the mappings can't be read, so row 2 gets no key. The key of m1 comes from
    // the main database and is still kept, and the step stays owed so that a later call can fill
    // the rest.
    syncDb.connection().execute(QStringLiteral("DROP TABLE id_map"));

    kept.fillOwed(store);
    EXPECT_EQ(keys(), QStringList({"1 stock:one"}));
    EXPECT_TRUE(SchemaUpkeep::owes(main(), SchemaUpkeep::stockKeysStep));
}

TEST_F(StockSyncKeysTest, ASentRowKeepsTheKeyItsCloudRowCarriesWritingOnlyWhatChanged)
{
    kept.keep(1, SyncKeys::pairedStockKey("c1"));
    // The key that was sent replaces the paired one on row 1, while row 2 had none before.
    kept.keepSent(QList<std::pair<qint64, QString>>{{1, "stock:a"}, {2, "stock:b"}});
    EXPECT_EQ(keys(), QStringList({"1 stock:a", "2 stock:b"}));

    // total_changes() also counts a row updated to the value it already had, so an equal count
    // afterwards shows that nothing was written at all.
    const qint64 changes = main().scalar(QStringLiteral("SELECT total_changes()")).toInt();
    // None of the three may write: row 2 already has stock:b, the second is an update and the
    // third is not a stock.
    kept.keepSent({{QStringLiteral("Stocks"), QStringLiteral("create"), QStringLiteral("2"),
                    Json{{"local_id", "stock:b"}}, std::nullopt},
                   {QStringLiteral("Stocks"), QStringLiteral("update"), QStringLiteral("3"),
                    Json{{"local_id", "stock:c"}}, std::nullopt},
                   {QStringLiteral("Customers"), QStringLiteral("create"), QStringLiteral("4"),
                    Json{{"local_id", "c4"}}, std::nullopt}});
    EXPECT_EQ(main().scalar(QStringLiteral("SELECT total_changes()")).toInt(), changes);
    EXPECT_EQ(keys(), QStringList({"1 stock:a", "2 stock:b"}));
}

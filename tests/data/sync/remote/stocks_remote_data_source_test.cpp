/*
 * Checks which ledger row a pulled stock row becomes. Ledger ids are integers given out on the
 * device, so the source weighs the rows present, the pairs in the id map, the unsent writes in the
 * queue and the keys that StockSyncKeys keeps. Those keys sit in the main database and outlast the
 * loss of the sync store, which several tests play through by starting with keys but no pairs.
 * Tests seed some of these, apply a batch, and compare the ledger and the pairs with the expected
 * ids. The last one pulls while another thread writes sales.
 */
#include "data/sync/remote/stocks_remote_data_source.h"

#include "foundation/utils/json.h"
#include "data/local/schema_upkeep.h"
#include "data/sync/stock_sync_keys.h"
#include "data/sync/sync_keys.h"
#include "support/sync_testbed.h"

#include <QSet>

#include <gtest/gtest.h>

#include <thread>

namespace {

class StocksRemoteDataSourceTest : public ::testing::Test, protected SyncTestbed
{
protected:
    // Another till's row unless a key is given.
    static Json stock(const QString &cloudId, qint64 qty = 1, const QString &key = {})
    {
        // In this collection local_id carries a key such as "stock:k1", not the id of a ledger
        // row. The default, "stock:other-s1" for cloud id s1, matches no key that a test keeps by
        // hand.
        return {{"id", cloudId},
                {"local_id", key.isEmpty() ? QStringLiteral("stock:other-") + cloudId : key},
                {"type", "In"},
                {"qty", qty}};
    }
    // The id is set by the caller, so a test can leave gaps and knows which row a key or pair
    // refers to.
    void addLocal(qint64 id, qint64 qty = 1)
    {
        mainDb.connection().execute("INSERT INTO stocks (id, item, type, qty, stock, created_at) "
                                    "VALUES (?, 'i', 'Out', ?, 0, 0)",
                                    {id, qty});
    }
    QStringList ledger()
    {
        return rowTexts(mainDb.connection(), "SELECT id, qty FROM stocks ORDER BY id");
    }

    StocksRemoteDataSource stocks{client};
};

TEST_F(StocksRemoteDataSourceTest, AFirstPullNumbersTheRowsFromOne)
{
    // Ids follow the order of the batch. The last row has no cloud id and is skipped, so it uses
    // up no number.
    stocks.applyRows(mainDb, store, {stock("s1", 5), stock("s2", 6), stock("s3", 7), {{"qty", 1}}});
    EXPECT_EQ(ledger(), QStringList({"1 5", "2 6", "3 7"}));
    EXPECT_EQ(store.localIdFor("Stocks", "s3"), "3");
}

TEST_F(StocksRemoteDataSourceTest, AFreshIdPassesEveryIdARowAPairOrAnUnsentWriteHolds)
{
    // The highest row is 10, the highest numeric pair 12 and the highest unsent write 15, so the
    // first fresh id is 16. Reusing 12 or 15 would tie a new row to a pair or a queued write that
    // belongs to another.
    for (int id = 1; id <= 10; ++id)
        addLocal(id);
    store.putMapping("Stocks", "12", "s12"); // its row was deleted here
    store.putMapping("Stocks", "3", "s3");
    store.putMapping("Stocks", "kopi", "s-text");
    store.enqueue("e1", "Stocks", "create", "15", "{}", std::nullopt, 1);

    // s12 returns to id 12, which its pair still holds although the row is gone. "kopi" cannot be
    // a ledger id, so s-text is given 17, the next after s-new, and its old pair is dropped.
    stocks.applyRows(mainDb, store,
                     {stock("s-new", 9), stock("s12", 12), stock("s3", 33), stock("s-text", 4)});

    EXPECT_EQ(ledger(), QStringList({"1 1", "2 1", "3 33", "4 1", "5 1", "6 1", "7 1", "8 1", "9 1",
                                     "10 1", "12 12", "16 9", "17 4"}));
    EXPECT_EQ(store.localIdFor("Stocks", "s-new"), "16");
    EXPECT_EQ(store.localIdFor("Stocks", "s12"), "12");
    EXPECT_EQ(store.localIdFor("Stocks", "s3"), "3"); // updated in place
    EXPECT_EQ(store.localIdFor("Stocks", "s-text"), "17");
    EXPECT_EQ(store.cloudIdFor("Stocks", "kopi"), std::nullopt);
}

TEST_F(StocksRemoteDataSourceTest, ARowWithAnUnsentWriteIsLeftAndThePulledCopyLandsBesideIt)
{
    addLocal(5, 1);
    store.putMapping("Stocks", "5", "s5");
    store.enqueue("e1", "Stocks", "update", "5", "{}", std::nullopt, 1);
    // No key ties s5 to row 5, just the pair. Row 5 keeps its unsent quantity of 1, the pulled 9
    // becomes row 6, and the pair moves there, so row 5 counts as not yet paired.
    stocks.applyRows(mainDb, store, {stock("s5", 9)});
    EXPECT_EQ(ledger(), QStringList({"5 1", "6 9"}));
    EXPECT_EQ(store.localIdFor("Stocks", "s5"), "6");
    EXPECT_EQ(store.cloudIdFor("Stocks", "5"), std::nullopt);
}

TEST_F(StocksRemoteDataSourceTest, ARowThisTillSentIsItsLocalRowWithOrWithoutItsPair)
{
    StockSyncKeys kept(mainDb.connection());
    // Rows 1 to 4 get keys that name them as this till's own. Keys starting with "stock:" and with
    // "checkout:" have to work alike.
    for (int id = 1; id <= 3; ++id) {
        addLocal(id, 1);
        kept.keep(id, QStringLiteral("stock:k%1").arg(id));
    }
    addLocal(4, 1);
    kept.keep(4, QStringLiteral("checkout:o-1:stock:4"));
    store.putMapping("Stocks", "1", "c1");
    // A pair that the lost pair of row 2 left to another row, and a write of row 3 not sent yet.
    store.putMapping("Stocks", "2", "c-stale");
    store.enqueue("e3", "Stocks", "create", "3", "{}", std::nullopt, 1);

    // A kept key outranks a pair: c2 carries the key of row 2 and takes it, although the id map
    // gives that row to c-stale, which moves on to a fresh id. c3 is paired with row 3 by its key
    // even though the row has an unsent write, so no copy lands beside it.
    stocks.applyRows(mainDb, store,
                     {stock("c1", 5, "stock:k1"), stock("c2", 6, "stock:k2"),
                      stock("c3", 7, "stock:k3"), stock("c4", -2, "checkout:o-1:stock:4"),
                      stock("c-other", 8, "stock:k9"), stock("c-stale", 9)});

    // Row 3 keeps what it holds until its write is sent; another till's rows land beside.
    EXPECT_EQ(ledger(), QStringList({"1 5", "2 6", "3 1", "4 -2", "5 8", "6 9"}));
    const QStringList cloudIds{"c1", "c2", "c3", "c4", "c-other", "c-stale"};
    // The cloud ids are listed in the order of the rows they should have, so the one at index 0
    // belongs to row 1 and c-stale at index 5 to row 6.
    for (int i = 0; i < cloudIds.size(); ++i)
        EXPECT_EQ(store.localIdFor("Stocks", cloudIds[i]), QString::number(i + 1)) << i;
}

TEST_F(StocksRemoteDataSourceTest, AReSyncBringsTheTillsRowsBackUnderTheirOwnIds)
{
    // The re-sync emptied the ledger and the id map; the keys stay.
    StockSyncKeys kept(mainDb.connection());
    kept.keep(2, QStringLiteral("stock:k2"));
    kept.keep(5, QStringLiteral("checkout:o-1:stock:5"));

    // c-other comes first in the batch yet gets 6, because ids 2 and 5 are spoken for by kept keys
    // although no rows exist. Numbering from 1 or from the empty ledger could take an id that c2
    // or c5 is about to claim.
    stocks.applyRows(
        mainDb, store,
        {stock("c-other", 9), stock("c5", -1, "checkout:o-1:stock:5"), stock("c2", 3, "stock:k2")});

    EXPECT_EQ(ledger(), QStringList({"2 3", "5 -1", "6 9"}));
    EXPECT_EQ(store.localIdFor("Stocks", "c5"), "5");
    EXPECT_EQ(store.localIdFor("Stocks", "c-other"), "6");
}

TEST_F(StocksRemoteDataSourceTest, AMirroredRowStaysOneRowOnceTheIdMapHasLostItsPair)
{
    // Row 1 was mirrored by a version that kept no keys; its pair still holds.
    addLocal(1, 1);
    store.putMapping("Stocks", "1", "c-old");
    // This pull also has to leave a key for each row it places, both the one found through its
    // pair and the new one. The next pull has nothing else to recognise them by.
    stocks.applyRows(mainDb, store, {stock("c-old", 2), stock("c-other", 8)});
    ASSERT_EQ(ledger(), QStringList({"1 2", "2 8"}));

    // The sync file is lost: the id map starts again and the next pull reads the whole ledger.
    store.clearAllSyncData();
    // With the pairs gone, c-old and c-other must be found through the main database. c-old comes
    // with a new quantity, so "1 3" shows an update in place, and c-new gets the first free id, 3.
    stocks.applyRows(mainDb, store, {stock("c-old", 3), stock("c-other", 8), stock("c-new", 5)});

    EXPECT_EQ(ledger(), QStringList({"1 3", "2 8", "3 5"}));
    EXPECT_EQ(store.localIdFor("Stocks", "c-old"), "1");
    EXPECT_EQ(store.localIdFor("Stocks", "c-other"), "2");
    EXPECT_EQ(store.localIdFor("Stocks", "c-new"), "3");
}

TEST_F(StocksRemoteDataSourceTest, ARowKeptByItsPairsCloudIdStaysOneRowWithoutThatPair)
{
    // An earlier version paired rows 1 and 2 and kept no keys; the upgrade kept their pairs'
    // cloud ids, and the sync file lost the pairs since. Row 2's own key came back later.
    StockSyncKeys kept(mainDb.connection());
    for (int id = 1; id <= 2; ++id)
        addLocal(id, 1);
    // Row 1 is known by the cloud id of its former pair, not by a key the cloud would send. c1
    // arrives with a key that was never kept, so this is its one way back to row 1.
    kept.keep(1, SyncKeys::pairedStockKey("c1"));
    kept.keep(2, QStringLiteral("stock:k2"));
    // Sets up a conflict: this entry ties c-2-again to id 3, while the key the row carries ties it
    // to row 2.
    kept.keep(3, SyncKeys::pairedStockKey("c-2-again"));

    // Row 2's key names the row before any pair's cloud id does.
    stocks.applyRows(mainDb, store,
                     {stock("c1", 5, "stock:never-kept"), stock("c-2-again", 6, "stock:k2"),
                      stock("c-other", 8)});

    // c-2-again follows its own key to row 2. c-other gets 4 and not 3, as a kept key holds id 3
    // even without a row.
    EXPECT_EQ(ledger(), QStringList({"1 5", "2 6", "4 8"}));
    EXPECT_EQ(store.localIdFor("Stocks", "c1"), "1");
    EXPECT_EQ(store.localIdFor("Stocks", "c-2-again"), "2");
    EXPECT_EQ(store.localIdFor("Stocks", "c-other"), "4");
}

// Cloud rows that share one key (a server's repeats) are placed once each: the one the id map
// pairs with the key's row takes it, else the first; each other is a row of its own.
TEST_F(StocksRemoteDataSourceTest, CloudRowsThatShareAKeyArePlacedOnceEach)
{
    const QString key = QStringLiteral("stock:shared");
    // With no pair, c1 is first in the batch and takes row 7, and the others get 8 and 9. With c2
    // paired, c2 takes row 7 with its quantity of 5, and c1 becomes row 8. The key holds id 7
    // whether or not the row is there.
    const struct
    {
        const char *name;
        bool rowPresent;
        const char *paired; // the cloud row the id map pairs with row 7, if any
        QStringList ledger;
        const char *holder;
    } cases[] = {
        {"row here", true, nullptr, {"7 4", "8 5", "9 6"}, "c1"},
        {"row gone", false, nullptr, {"7 4", "8 5", "9 6"}, "c1"},
        {"a later row paired", true, "c2", {"7 5", "8 4", "9 6"}, "c2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one testbed, so the rows, pairs and keys of the case before are removed
        // first; a leftover key or pair would shift the ids that follow.
        mainDb.connection().execute("DELETE FROM stocks");
        syncDb.connection().execute("DELETE FROM id_map");
        mainDb.connection().execute("DELETE FROM stock_sync_keys");
        StockSyncKeys(mainDb.connection()).keep(7, key);
        if (c.rowPresent)
            addLocal(7);
        if (c.paired)
            store.putMapping("Stocks", "7", c.paired);

        ASSERT_NO_THROW(stocks.applyRows(
            mainDb, store, {stock("c1", 4, key), stock("c2", 5, key), stock("c3", 6, key)}));

        EXPECT_EQ(ledger(), c.ledger);
        EXPECT_EQ(store.cloudIdFor("Stocks", "7"), c.holder);
        // The key stays with row 7. The two rows that were placed elsewhere do not take it over,
        // or the next pull would see a different holder.
        EXPECT_EQ(StockSyncKeys(mainDb.connection()).keyOf(7), key);
        // A set drops repeats, so three entries mean that no two of the cloud rows share a local
        // id.
        QSet<QString> places;
        for (const char *cloudId : {"c1", "c2", "c3"})
            places.insert(store.localIdFor("Stocks", cloudId).value_or(QString()));
        EXPECT_EQ(places.size(), 3);

        // The next pull places them where they are.
        stocks.applyRows(mainDb, store,
                         {stock("c1", 4, key), stock("c2", 5, key), stock("c3", 6, key)});
        EXPECT_EQ(ledger(), c.ledger);
    }
}

TEST_F(StocksRemoteDataSourceTest, AnEarlierVersionsFileTakesTheKeysItOwesBeforeThePull)
{
    // Row 1's create was sent and its pair lost; only its kept write knows its key.
    addLocal(1, 1);
    // The kept write stores the key "stock:k1" inside its payload, next to the ledger id "1" in
    // local_pk; together they say which row the key belongs to.
    mainDb.connection().execute(
        "INSERT INTO pending_sync_writes (id, collection, op, local_pk, payload, created_at) "
        "VALUES ('m1', 'Stocks', 'create', '1', '{\"local_id\":\"stock:k1\"}', 1)");
    // Removing the record that the step was done makes the database owe it again, as a file from
    // before the step would.
    mainDb.connection().execute(QStringLiteral("DELETE FROM upkeep_done WHERE step = ?"),
                                {QString::fromLatin1(SchemaUpkeep::stockKeysStep)});

    // The owed keys have to be gathered before the rows are placed. Otherwise nothing would link
    // c1 to row 1, and the sale would stand in the ledger twice, as rows 1 and 2.
    stocks.applyRows(mainDb, store, {stock("c1", 4, "stock:k1")});

    EXPECT_EQ(ledger(), QStringList({"1 4"}));
    EXPECT_EQ(store.localIdFor("Stocks", "c1"), "1");
    // The pull carried out the step and recorded it as done, so later ones need not repeat it.
    EXPECT_FALSE(SchemaUpkeep::owes(mainDb.connection(), SchemaUpkeep::stockKeysStep));
}

TEST_F(StocksRemoteDataSourceTest, ACloudRowBecomesALedgerRow)
{
    store.putMapping("Items", "kopi", "i-1");
    store.putMapping("Orders", "o-local", "o-1");
    // A branch may come as an object, of which the id is kept, or as plain text; empty text
    // becomes NULL. An item without a pair is stored as empty text, and a quantity of 2.5 rounds
    // up to 3.
    const struct
    {
        const char *name;
        Json fields;
        const char *column;
        const char *stored;
    } cases[] = {
        {"branch as its row", {{"branch", {{"id", "b-1"}, {"name", "Pusat"}}}}, "branch", "b-1"},
        {"branch as text", {{"branch", "b-2"}}, "branch", "b-2"},
        {"empty branch", {{"branch", ""}}, "branch", "NULL"},
        {"item not on this device", {{"item", "i-9"}}, "item", ""},
        {"mirrored item", {{"item", "i-1"}}, "item", "kopi"},
        {"mirrored order", {{"orders", "o-1"}}, "orders", "o-local"},
        {"fractional quantity", {{"qty", 2.5}}, "qty", "3"},
        {"absent time", {}, "created_at", "0"},
        {"time", {{"created_at", "2025-01-02T03:04:05.000Z"}}, "created_at", "1735787045"},
        {"absent source quantity", {}, "source_qty", "NULL"},
        {"deleted as text", {{"is_deleted", "1"}}, "is_deleted", "1"},
    };
    CloudRows rows;
    for (const auto &c : cases) {
        // The name of the case serves as cloud id, which keeps the rows distinct within the batch.
        Json row = stock(QString::fromLatin1(c.name));
        row.update(c.fields.is_object() ? c.fields : Json::object());
        rows.append(row);
    }
    // The ledger is empty, so the rows are numbered from 1 in batch order and case i is found at
    // id i + 1.
    stocks.applyRows(mainDb, store, rows);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(rowTexts(mainDb.connection(),
                           QStringLiteral("SELECT %1 FROM stocks WHERE id = ?")
                               .arg(QLatin1StringView(cases[i].column)),
                           {i + 1}),
                  QStringList({cases[i].stored}));
    }
}

TEST_F(StocksRemoteDataSourceTest, ASaleWrittenWhileAMirrorRunsKeepsItsRowsAndNoIdIsTakenTwice)
{
    constexpr int pulledRows = 3000;
    constexpr int saleRows = 300;
    CloudRows pulled;
    for (int i = 0; i < pulledRows; ++i)
        pulled.append(stock(QStringLiteral("s%1").arg(i), 1));

    // Each sale row is a transaction of its own and leaves its id to the database, so both threads
    // hand out ledger ids during the same stretch of time.
    std::thread sale([this] {
        for (int i = 0; i < saleRows; ++i) {
            mainDb.connection().transaction([&] {
                mainDb.connection().execute(
                    "INSERT INTO stocks (item, type, qty, stock, note, created_at) VALUES "
                    "('kopi', 'Out', -1, 0, 'Penjualan SO-250101001', 0)");
            });
        }
    });
    stocks.applyRows(mainDb, store, pulled);
    // Joined before anything is counted, so that the 300 sale rows are complete and the thread no
    // longer uses the testbed.
    sale.join();

    DatabaseConnection &db = mainDb.connection();
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM stocks WHERE note = 'Penjualan SO-250101001'").toInt(),
        saleRows);
    // The note tells the two kinds apart: sale rows have one and pulled rows do not. A pulled row
    // that overwrote a sale, or the reverse, would make one of the two counts fall short.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM stocks WHERE note IS NULL").toInt(), pulledRows);
    // Every pulled row is paired with a row of its own.
    EXPECT_EQ(syncDb.connection()
                  .scalar("SELECT COUNT(DISTINCT local_id) FROM id_map WHERE collection = 'Stocks'")
                  .toInt(),
              pulledRows);
    // Compares the paired ids with those of the sale rows. An id in both would mean that a cloud
    // row is tied to a sale made on this till.
    QSet<QString> pulledIds;
    for (const IdPair &pair : store.allMappings("Stocks"))
        pulledIds.insert(pair.localId);
    for (const ResultRow &row : db.select("SELECT id FROM stocks WHERE note IS NOT NULL"))
        EXPECT_FALSE(pulledIds.contains(row.at(0).toText()));
}

} // namespace

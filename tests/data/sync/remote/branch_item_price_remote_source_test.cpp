/*
 * Checks how cloud price rows become rows of branch_item_prices in the sync database. A fake
 * transport answers with given JSON, a fresh source pulls it, and the tests read the outcome from
 * the table, the price repository and the id map. These three are shared by the pulls within one
 * test, so a later pull meets what an earlier one left. Cloud item ids resolve through the "Items"
 * pairs, which therefore have to be in the id map before a pull.
 */
#include "data/sync/remote/branch_item_price_remote_source.h"

#include "foundation/utils/json.h"
#include "support/sync_testbed.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class BranchItemPriceRemoteSourceTest : public ::testing::Test, protected SyncTestbed
{
protected:
    // Pairs are given as collection, local id, cloud id. The item ids used below that have no pair
    // here, such as "i-gone", stand for items this device does not hold.
    void SetUp() override
    {
        store.putMapping("Items", "kopi", "i-kopi");
        store.putMapping("Items", "teh", "i-teh");
    }

    // The cloud answers every read of the collection with these rows.
    void pull(const Json &rows, bool includeCost = true)
    {
        // The handler stays installed after this method returns, so it holds its own copy of the
        // rows.
        transport.setHandler([rows](const HttpRequest &) {
            return jsonResponse(200, {{"data", rows}});
        });
        BranchItemPriceRemoteSource source{client, prices, includeCost};
        source.pull(mainDb, store, "t1", std::nullopt);
    }

    // Nulls are spelled out as NULL so that an absent price or cost cannot pass for an empty text
    // or a zero, and the order by id makes the lists comparable.
    QStringList table()
    {
        return rowTexts(syncDb.connection(),
                        "SELECT id, branch, item, COALESCE(price, 'NULL'), COALESCE(cost, 'NULL'), "
                        "is_deleted, updated_at FROM branch_item_prices ORDER BY id");
    }
};

TEST_F(BranchItemPriceRemoteSourceTest, PricesLandInTheSyncDatabaseUnderTheirLocalItems)
{
    // Row p1 has its price as text, which is read as 15000, and a cost that is no number, which
    // becomes NULL. Row p2 rounds 7500.5 up to 7501 and, having no date, gets updated_at 0. Row p3
    // names an item without a local pair and p4 has no branch, so neither is stored.
    pull({{{"id", "p1"},
           {"local_id", "bp-1"},
           {"branch", "b1"},
           {"item", "i-kopi"},
           {"price", "15000"},
           {"cost", "abc"},
           {"date_updated", "2025-01-02T03:04:05.000Z"}},
          {{"id", "p2"},
           {"local_id", "bp-2"},
           {"branch", "b1"},
           {"item", "i-teh"},
           {"price", 7500.5},
           {"cost", "1200.5"},
           {"is_deleted", true}},
          {{"id", "p3"}, {"branch", "b1"}, {"item", "i-gone"}, {"price", 1}},
          {{"id", "p4"}, {"item", "i-kopi"}, {"price", 1}}});
    EXPECT_EQ(table(),
              QStringList({"bp-1 b1 kopi 15000 NULL 0 1735787045", "bp-2 b1 teh 7501 1200.5 1 0"}));
    // A skipped row must not leave an id pair behind, as that pair would point at a local row that
    // does not exist.
    EXPECT_EQ(store.localIdFor("BranchItemPrice", "p3"), std::nullopt);
    EXPECT_EQ(prices.forBranch("b1").size(), 1); // the cleared one is left out
    EXPECT_EQ(prices.get("b1", "teh"), std::nullopt);
    EXPECT_EQ(mainDb.connection().scalar("SELECT COUNT(*) FROM items").toInt(), 0);
}

TEST_F(BranchItemPriceRemoteSourceTest, ACashiersPullLeavesNoCost)
{
    pull({{{"id", "p1"},
           {"local_id", "bp-1"},
           {"branch", "b1"},
           {"item", "i-kopi"},
           {"price", 15000},
           {"cost", 9000}}});
    EXPECT_EQ(prices.get("b1", "kopi")->cost, 9000.0);
    // The same row comes back without a cost to a source that may not see it. The 9000 stored by
    // the first pull has to be wiped, not kept because the field is absent.
    pull({{{"id", "p1"},
           {"local_id", "bp-1"},
           {"branch", "b1"},
           {"item", "i-kopi"},
           {"price", 15000}}},
         false);
    EXPECT_EQ(prices.get("b1", "kopi")->cost, std::nullopt);
    // Leaving the cost out of the stored row is not enough: the request itself must not ask for
    // it.
    EXPECT_FALSE(queryValue(transport.requests().last(), "fields").contains("cost"));
}

TEST_F(BranchItemPriceRemoteSourceTest, AnotherLocalIdOrAClearedIdMapNeverLeavesTwoRowsForOnePair)
{
    // Without a local_id the pull has to settle on an id itself, which is read back through the id
    // map.
    pull({{{"id", "p1"}, {"branch", "b1"}, {"item", "i-kopi"}, {"price", 1000}}});
    const QString first = store.localIdFor("BranchItemPrice", "p1").value_or("?");

    // The cloud row now names its own local id: the earlier copy gives way.
    pull({{{"id", "p1"},
           {"local_id", "bp-kopi"},
           {"branch", "b1"},
           {"item", "i-kopi"},
           {"price", 2000}}});
    EXPECT_EQ(table(), QStringList({"bp-kopi b1 kopi 2000 NULL 0 0"}));
    EXPECT_NE(first, "bp-kopi");

    // A re-sync clears the id map and keeps the prices; a row without local id is written over
    // the row already held for its branch and item.
    pull({{{"id", "p2"}, {"branch", "b1"}, {"item", "i-teh"}, {"price", 500}}});
    // This drops the item pairs too. They are put back, since otherwise the rows below would be
    // skipped like the one for "i-gone".
    store.clearAllSyncData();
    store.putMapping("Items", "kopi", "i-kopi");
    store.putMapping("Items", "teh", "i-teh");
    const QString teh = prices.get("b1", "teh")->id;
    pull({{{"id", "p2"}, {"branch", "b1"}, {"item", "i-teh"}, {"price", 600}},
          {{"id", "p1"},
           {"local_id", "bp-kopi"},
           {"branch", "b1"},
           {"item", "i-kopi"},
           {"price", 2100}}});
    EXPECT_EQ(table().size(), 2);
    EXPECT_EQ(prices.get("b1", "teh")->id, teh);
    EXPECT_EQ(prices.get("b1", "teh")->price, 600);
    EXPECT_EQ(prices.get("b1", "kopi")->price, 2100);
    // The pair is rebuilt onto the id the row had before the map was cleared, so other references
    // to that id stay good.
    EXPECT_EQ(store.localIdFor("BranchItemPrice", "p2"), teh);
}

TEST_F(BranchItemPriceRemoteSourceTest, ATillsOwnUnsentPriceStandsUntilTheCloudPairsItWithTheRow)
{
    // This till set the price offline; another till's price of the pair reached the cloud.
    BranchItemPrice mine;
    mine.id = QStringLiteral("bp-mine");
    mine.branch = QStringLiteral("b1");
    mine.item = QStringLiteral("kopi");
    mine.price = 2500;
    prices.upsert(mine);
    // The queued create is what marks the local price as unsent.
    store.enqueue("e-mine", "BranchItemPrice", QStringLiteral("create"), "bp-mine",
                  QStringLiteral("{}"), std::nullopt, 1);
    const Json theirs = {{"id", "p9"},
                         {"local_id", "bp-theirs"},
                         {"branch", "b1"},
                         {"item", "i-kopi"},
                         {"price", 3000}};
    // The array is spelled out because braces around a single Json value can be taken as a copy of
    // that value instead of a list of one.
    pull(Json::array({theirs}));
    EXPECT_EQ(table(), QStringList({"bp-mine b1 kopi 2500 NULL 0 0"}));
    // Pairing p9 with anything now would tie a cloud row to a price that was not stored.
    EXPECT_EQ(store.localIdFor("BranchItemPrice", "p9"), std::nullopt);

    // Sent, it was paired with that row and updated it; a deleted row of the pair that an older
    // till had sent does not take its place.
    store.markDone("e-mine");
    store.putMapping("BranchItemPrice", "bp-mine", "p9");
    Json updated = theirs;
    updated["price"] = 2500;
    pull({updated,
          {{"id", "p8"},
           {"local_id", "bp-old"},
           {"branch", "b1"},
           {"item", "i-kopi"},
           {"price", 1000},
           {"is_deleted", true}}});
    // The test leaves open which local id survives and asks that the surviving row be the one
    // paired with p9.
    const std::optional<BranchItemPrice> kept = prices.get("b1", "kopi");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->price, 2500);
    EXPECT_EQ(store.cloudIdFor("BranchItemPrice", kept->id), QStringLiteral("p9"));
    // Fields are joined by spaces, so " 0 " matches is_deleted 0 in the middle of a row but not an
    // updated_at of 0 at its end. One live row may remain for the pair.
    EXPECT_EQ(table().filter(QStringLiteral(" 0 ")).size(), 1);
}

TEST_F(BranchItemPriceRemoteSourceTest, ItsRowsNeverGoThroughTheAppDatabase)
{
    // These rows belong to the sync database, so the row hook that takes an app database
    // connection must refuse loudly.
    BranchItemPriceRemoteSource source{client, prices, true};
    EXPECT_THROW(source.upsertRow(mainDb.connection(), "x", Json::object()), std::logic_error);
}

} // namespace

/*
 * Checks how StockCloudRepository turns rows from the read API into balances, movements and cards.
 * A fake API pairs a request, made of collection, fields, filter, sort and page, with the rows to
 * return, so the requests written here are part of what is tested. Balances join two reads: stock
 * rows are summed per item, and the item list supplies names and order. The rows mix forms, with
 * quantities as numbers or strings and items as bare ids, objects or null.
 */
#include "application/stock/data/stock_cloud_repository.h"

#include "foundation/utils/json.h"
#include "data/sync/sync_mappers.h"
#include "support/fake_cloud_read_api.h"

#include <gtest/gtest.h>

namespace {

const QString kItemFields = QStringLiteral("id,name,product.id,product.name");
const QString kMovementFields =
    QStringLiteral("type,qty,stock,created_at,note,item.id,item.name,item.product.name");

Json live()
{
    return Json::parse(R"({"is_deleted":{"_neq":true}})");
}

// extra has to be an array; its conditions follow the fixed two inside one _and, and the empty
// default leaves just those two.
Json activeItems(const Json &extra = Json::array())
{
    Json conditions =
        Json::parse(R"([{"is_deleted":{"_neq":true}},{"stock_enabled":{"_eq":true}}])");
    for (const Json &condition : extra)
        conditions.push_back(condition);
    return Json{{"_and", conditions}};
}

Json item(const char *id, const char *product, const char *name = "")
{
    return Json{{"id", id}, {"name", name}, {"product", {{"id", "p"}, {"name", product}}}};
}

QStringList ids(const QList<ItemBalance> &rows)
{
    QStringList out;
    for (const ItemBalance &row : rows)
        out << QStringLiteral("%1=%2").arg(row.itemId).arg(row.balance);
    return out;
}

struct Cloud
{
    // c1 appears as a bare id and as an object, and 3 plus the string "2.5" ends as 6. The row
    // with a null item adds to no balance, and c3 without a qty counts as 0.
    Cloud()
    {
        // Rows of another branch never come back: the read API scopes "Stocks" itself.
        api.onList({"Stocks", "qty,item.id", live()},
                   {Json{{"qty", 3}, {"item", "c1"}},
                    Json{{"qty", "2.5"}, {"item", {{"id", "c1"}}}},
                    Json{{"qty", 4}, {"item", nullptr}}, Json{{"qty", 7}, {"item", {{"id", "c2"}}}},
                    Json{{"item", "c3"}}, Json{{"qty", -2}, {"item", "c4"}}});
    }

    // Declared before the repository, which is built from it; members are constructed in
    // declaration order.
    FakeCloudReadApi api;
    StockCloudRepository repository{api};
};

} // namespace

TEST(StockCloudRepositoryTest, BalancesSumEveryReturnedRowWhateverFormItsItemTakes)
{
    Cloud cloud;
    cloud.api.onList({"Items", kItemFields, activeItems(), "product.name"},
                     {item("c2", "beta"), item("c1", "alpha", "Gelas"), item("c3", "Alpha"),
                      Json{{"id", "c5"}, {"name", nullptr}, {"product", "p9"}},
                      item("c4", "alpha")});
    const QList<ItemBalance> all = cloud.repository.itemBalancesAll();
    // By character code: "" < "Alpha" < "alpha" < "beta"; one product's items keep their order.
    EXPECT_EQ(ids(all), (QStringList{"c5=0", "c3=0", "c1=6", "c4=-2", "c2=7"}));
    EXPECT_EQ(all[2], (ItemBalance{"c1", "Gelas", "alpha", 6}));
    // 6 + 7 - 2 + 0 + 0 = 11 over five items, three of which (-2, 0, 0) are at or below 5.
    EXPECT_EQ(cloud.repository.summary(5), (StockSummary{11, 5, 3}));
}

TEST(StockCloudRepositoryTest, UnfilteredPagesComeFromTheServerInItsOrder)
{
    Cloud cloud;
    const Json search = Json::parse(
        R"([{"_or":[{"product":{"name":{"_icontains":"kopi"}}},{"name":{"_icontains":"kopi"}}]}])");
    // The last two values are the page size and the offset. The search text arrives trimmed and is
    // matched against both product and item name.
    cloud.api.onList({"Items", kItemFields, activeItems(search), "product.name", 50, 50},
                     {item("c2", "z"), item("c1", "a")});
    // z stays ahead of a: re-sorting a single page would break the order across pages.
    EXPECT_EQ(ids(cloud.repository.itemBalances({}, 50, QStringLiteral("  kopi "))),
              (QStringList{"c2=7", "c1=6"}));
}

TEST(StockCloudRepositoryTest, CategoryOrLevelReadsEveryItemAndPagesOnTheDevice)
{
    Cloud cloud;
    const Json category = Json::parse(R"([{"product":{"category":{"_eq":"cat"}}}])");
    // No page is requested: a level depends on the summed balance, so paging before that filter
    // would drop or shift matches.
    cloud.api.onList({"Items", kItemFields, activeItems(category), "product.name"},
                     {item("c2", "b"), item("c4", "c"), item("c1", "a"), item("c3", "d")});
    cloud.api.onList({"Items", kItemFields, activeItems(), "product.name"},
                     {item("c2", "b"), item("c4", "c"), item("c1", "a"), item("c3", "d")});
    const struct
    {
        const char *name;
        StockFilter filter;
        int offset;
        QStringList listed;
    } cases[] = {
        {"category only", {.categoryId = "cat"}, 0, {"c1=6", "c2=7", "c4=-2", "c3=0"}},
        {"category and low", {.categoryId = "cat", .level = StockLevel::Low}, 0, {"c1=6", "c2=7"}},
        {"out", {.level = StockLevel::Out}, 0, {"c4=-2", "c3=0"}},
        {"custom minimum", {.level = StockLevel::Custom, .min = 7}, 0, {"c2=7"}},
        {"offset inside", {.categoryId = "cat"}, 3, {"c3=0"}},
        {"offset past the end", {.level = StockLevel::Low}, 2, {}},
    };
    // Sorted by product the list is c1, c2, c4, c3, and the offset applies after the level: Low
    // keeps c1 and c2, so offset 2 is already past the end.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(cloud.repository.itemBalances(c.filter, c.offset, {})), c.listed);
    }
}

TEST(StockCloudRepositoryTest, MovementsAndCardsReadTheirRowsNewestFirst)
{
    FakeCloudReadApi api;
    const Json byItem =
        Json::parse(R"({"_and":[{"is_deleted":{"_neq":true}},{"item":{"_eq":"c1"}}]})");
    api.onList({"Stocks", kMovementFields, byItem, "-created_at", 50, 50},
               {Json{{"type", "Out"},
                     {"qty", "-2.5"},
                     {"stock", 4},
                     {"created_at", "2026-03-10T05:00:00.000Z"},
                     {"note", "Rusak"},
                     {"item", {{"id", "c1"}, {"name", "Gelas"}, {"product", {{"name", "Kopi"}}}}}},
                Json{{"qty", 1}, {"created_at", "bukan tanggal"}, {"item", "c1"}}});
    const QList<StockMovementRow> rows = StockCloudRepository(api).itemMovements("c1", 50);
    ASSERT_EQ(rows.size(), 2);
    // -2.5 rounds away from zero to -3, and the ISO time is converted to Unix seconds.
    EXPECT_EQ(rows[0], (StockMovementRow{"Out", -3, 4, 1773118800, "Kopi · Gelas", "Rusak"}));
    // Missing type and stock become "" and 0, an unreadable date becomes 0, and an item given as a
    // bare id has no name to show.
    EXPECT_EQ(rows[1], (StockMovementRow{"", 1, 0, 0, "", std::nullopt}));

    const Json byCard =
        Json::parse(R"({"_and":[{"is_deleted":{"_neq":true}},{"stock_card":{"_eq":"k1"}}]})");
    api.onList({"Stocks", kMovementFields, byCard, "-created_at", 50, 0}, {});
    api.onList({"Stocks", kMovementFields, live(), "-created_at", 50, 100}, {});
    EXPECT_TRUE(StockCloudRepository(api).movements("k1", 0).isEmpty());
    EXPECT_TRUE(StockCloudRepository(api).allMovements(100).isEmpty());

    api.onList({"StockCards", "id,number,title,created_at", live(), "-created_at"},
               {Json{{"id", "k1"},
                     {"number", "SC-1"},
                     {"title", "Opname"},
                     {"created_at", "2026-03-10T05:00:00.900Z"}},
                Json{{"id", "k2"}, {"number", "SC-2"}, {"created_at", ""}},
                Json{{"id", "k3"}, {"number", "SC-3"}, {"title", nullptr}}});
    const QList<StockCard> cards = StockCloudRepository(api).stockCards();
    ASSERT_EQ(cards.size(), 3);
    // The .900 fraction is dropped, not rounded up.
    EXPECT_EQ(cards[0], (StockCard{"k1", "SC-1", "Opname", 1773118800, false}));
    // An empty date string reads as 0, whereas a missing one stays unset.
    EXPECT_EQ(cards[1].createdAt, 0);
    EXPECT_EQ(cards[2].createdAt, std::nullopt);
    EXPECT_EQ(cards[2].title, std::nullopt);
}

/*
 * Checks how purchases are read from the cloud: the filter sent with a list or summary, and the
 * way loose JSON rows turn into typed values. The fake is given an answer for an exact read, with
 * its collection, fields, filter, sort and paging, and the repository's result is compared with
 * fixed rows. Amounts may arrive as text and related records as plain ids, and missing fields get
 * a placeholder, a default or no value.
 */
#include "application/purchase/data/purchase_cloud_repository.h"

#include "foundation/utils/json.h"
#include "support/fake_cloud_read_api.h"

#include <gtest/gtest.h>

namespace {

const QString kListFields = QStringLiteral("id,number,supplier_name,status,total,created_at");

TEST(PurchaseCloudRepositoryTest, TheListFilterCombinesSearchAndPeriodOnlyWhenGiven)
{
    // A period needs both dates; the second case gives one only and gets the same filter as the
    // default. 1750118400 is midnight UTC on 17 June 2025, and 1750204799 lies 86399 seconds
    // later, the last second of that day.
    const struct
    {
        const char *name;
        PurchaseFilter filter;
        const char *expected;
    } cases[] = {
        {"default", PurchaseFilter(), R"({"_and":[{"is_deleted":{"_neq":true}}]})"},
        {"blank search and one date", PurchaseFilter().copyWith(QStringLiteral("  "), 1750140000),
         R"({"_and":[{"is_deleted":{"_neq":true}}]})"},
        {"search and period",
         PurchaseFilter().copyWith(QStringLiteral(" makmur "), 1750118400, 1750204799),
         R"({"_and":[{"is_deleted":{"_neq":true}},)"
         R"({"_or":[{"supplier_name":{"_icontains":"makmur"}},{"number":{"_icontains":"makmur"}}]},)"
         R"({"created_at":{"_between":["2025-06-17T00:00:00.000Z","2025-06-17T23:59:59.000Z"]}}]})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCloudReadApi api;
        const Json filter = Json::parse(c.expected);
        // The list asks for 50 rows from row 50 on, newest first. The summary uses the same filter
        // without paging, so its sums cover every match and not just a page.
        api.onList({"Purchase", kListFields, filter, "-created_at", 50, 50},
                   {Json{{"id", "p1"}, {"total", "1500.5"}, {"status", "Void"}}});
        api.onList({"Purchase", "total", filter}, {Json{{"total", 100}}, Json{{"total", "50"}}});
        const PurchaseCloudRepository cloud(api);
        // A row without number, supplier or time reads with placeholders and 0 seconds.
        EXPECT_EQ(cloud.list(c.filter, 50),
                  (QList<PurchaseListItem>{{"p1", "-", "-", "Void", 1501, 0}}));
        // Two rows, and 100 plus the text "50" make 150.
        EXPECT_EQ(cloud.summary(c.filter), (PurchaseListSummary{2, 150}));
    }
}

TEST(PurchaseCloudRepositoryTest, APurchaseAndItsLinesReadFromTheCloud)
{
    FakeCloudReadApi api;
    api.onList({"Purchase",
                "id,number,supplier_name,supplier_phone,total,status,pay_from_account,created_at,"
                "is_deleted,stock_adjustment,cost_adjustment",
                Json::parse(R"({"id":{"_eq":"p1"}})"), "", 1},
               {Json::parse(R"({"id":"p1","number":"PO/250617/001","supplier_name":"Makmur",)"
                            R"("total":"120000","status":"Completed","pay_from_account":"kas",)"
                            R"("created_at":"2025-06-17T06:00:00Z","is_deleted":false,)"
                            R"("stock_adjustment":true})")});
    // An empty answer for this id stands for a purchase the cloud does not have; it must read as
    // no value, not as an empty purchase.
    api.onList({"Purchase",
                "id,number,supplier_name,supplier_phone,total,status,pay_from_account,created_at,"
                "is_deleted,stock_adjustment,cost_adjustment",
                Json::parse(R"({"id":{"_eq":"gone"}})"), "", 1},
               {});
    api.onList(
        {"PurchaseItems", "price,qty,base_qty,subtotal,unit.name,product.name,item.name",
         Json::parse(R"({"_and":[{"is_deleted":{"_neq":true}},{"purchase":{"_eq":"p1"}}]})")},
        {Json::parse(R"({"price":120000,"qty":1,"base_qty":12,"subtotal":120000,)"
                     R"("unit":{"name":"Box"},"product":{"name":"Kopi"},)"
                     R"("item":{"name":"Biji"}})"),
         Json::parse(R"({"price":"500","qty":2,"subtotal":1000,"unit":"u1",)"
                     R"("product":{"name":"Gelas"},"item":"i2"})")});
    const PurchaseCloudRepository cloud(api);

    const std::optional<PurchaseRow> purchase = cloud.getPurchase("p1");
    ASSERT_TRUE(purchase);
    EXPECT_EQ(purchase->number, "PO/250617/001");
    EXPECT_EQ(purchase->total, 120000);
    EXPECT_EQ(purchase->createdAt, 1750140000);
    EXPECT_EQ(purchase->supplierPhone, std::nullopt);
    // The supplier id is not among the fields asked for, so it is empty even though the supplier's
    // name is known.
    EXPECT_EQ(purchase->supplier, std::nullopt);
    EXPECT_TRUE(purchase->stockAdjustment);
    // The row has no cost_adjustment, and "Average" is the value used then.
    EXPECT_EQ(purchase->costAdjustment, "Average");
    EXPECT_EQ(cloud.getPurchase("gone"), std::nullopt);

    // The item's name is added to the product's after a dot. In the second line item and unit are
    // plain ids without a name, so the title is the product alone and the unit is empty, as is the
    // missing base quantity.
    EXPECT_EQ(cloud.lines("p1"),
              (QList<PurchaseLineDetail>{{"Kopi · Biji", 1, 120000, 120000, "Box", 12},
                                         {"Gelas", 2, 500, 1000, std::nullopt, std::nullopt}}));
}

} // namespace

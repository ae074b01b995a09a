/*
 * Checks how purchases are stored and how a purchase line changes the cost of an item. The first
 * test reads back the defaults of the insert forms, the second covers the stored texts of the cost
 * methods, and the third runs costAfterPurchase over a table of cases. The parts meet in the cost
 * adjustment column: its default text is Average, which is also the method chosen for a text that
 * is not recognised.
 */
#include "foundation/models/purchase_cost.h"
#include "data/local/tables/purchase_tables.h"

#include "support/test_database.h"

#include <gtest/gtest.h>

TEST(PurchaseTablesTest, InsertFormDefaultsStockAndCostAdjustment)
{
    auto db = TestDatabase::openConnection();
    const PurchaseTable purchases;
    purchases.insert(*db, PurchaseCompanion::insert({.id = "p1",
                                                     .number = "PO/240101/001",
                                                     .supplierName = "Supplier Demo",
                                                     .status = "Completed",
                                                     .createdAt = 1700000000}));
    const PurchaseRow row = purchases.select(*db).value(0);
    // Neither stockAdjustment nor costAdjustment was passed in, so a purchase adjusts the stock
    // and averages the cost unless told otherwise.
    EXPECT_TRUE(row.stockAdjustment);
    EXPECT_EQ(row.costAdjustment, QStringLiteral("Average"));
    EXPECT_FALSE(row.isDeleted);
    // A purchase can carry a supplier's name without pointing to a supplier record.
    EXPECT_FALSE(row.supplier.has_value());
    EXPECT_EQ(CostMethodX::fromStorage(row.costAdjustment), CostMethod::Average);

    PurchaseItemsTable().insert(
        *db, PurchaseItemsCompanion::insert(
                 {.id = "l1", .purchase = "p1", .product = "kopi", .item = "kopi-1"}));
    const PurchaseItem line = PurchaseItemsTable().select(*db).value(0);
    // A line saved without a base quantity keeps it empty, so a reader has to handle its absence
    // and not take it for 0.
    EXPECT_FALSE(line.baseQty.has_value());
    EXPECT_FALSE(line.isDeleted);
}

TEST(PurchaseTablesTest, CostMethodTextsMapBothWays)
{
    // Going there and back would also succeed with any other consistent spelling, so the two
    // checks after the loop pin the actual texts.
    for (const CostMethod method : {CostMethod::None, CostMethod::Average, CostMethod::Last})
        EXPECT_EQ(CostMethodX::fromStorage(CostMethodX::storageName(method)), method);
    EXPECT_EQ(CostMethodX::storageName(CostMethod::None), QStringLiteral("None"));
    EXPECT_EQ(CostMethodX::storageName(CostMethod::Last), QStringLiteral("Last"));
    // Unlike the production modes and checkout states, an unknown text does not give an empty
    // result here. Matching is case-sensitive, so even last in lower case ends up as Average.
    EXPECT_EQ(CostMethodX::fromStorage(QStringLiteral("last")), CostMethod::Average);
    EXPECT_EQ(CostMethodX::fromStorage(QString()), CostMethod::Average);
}

// The basis holds the stock before the purchase and its cost per base unit. For 10 on hand at 4000
// plus the boxes, the average is (40000 + 120000) / 34 = 4705.88, rounded to 4706. With nothing on
// hand the old cost drops out and 120000 / 24 = 5000 remains.
TEST(PurchaseTablesTest, CostAfterAPurchaseLine)
{
    // Two boxes of 12 at 60000 a box.
    const PurchaseLineAmounts boxes{
        .price = 60000, .qty = 2, .conversionFactor = 12, .baseQty = 24};
    const struct
    {
        const char *name;
        CostMethod method;
        CostBasis before;
        PurchaseLineAmounts line;
        // Empty means that the cost must be left as it is, which differs from a new cost of 0.
        std::optional<double> cost;
    } cases[] = {
        {"none leaves the cost", CostMethod::None, {10, 4000}, boxes, std::nullopt},
        {"average with stock on hand", CostMethod::Average, {10, 4000}, boxes, 4706.0},
        {"average from nothing", CostMethod::Average, {0, 4000}, boxes, 5000.0},
        {"average rounds half away from zero",
         CostMethod::Average,
         {1, 1},
         {.price = 2, .qty = 1, .conversionFactor = 1, .baseQty = 1},
         2.0},
        {"average without units keeps the cost rounded",
         CostMethod::Average,
         {0, 4000.5},
         {.price = 0, .qty = 0, .conversionFactor = 1, .baseQty = 0},
         4001.0},
        // The plain formula would give (-25 × 4000 + 120000) / (24 - 25) = -20000.
        {"average ignores an overdrawn balance", CostMethod::Average, {-25, 4000}, boxes, 5000.0},
        {"average at minus the bought units", CostMethod::Average, {-24, 4000}, boxes, 5000.0},
        {"last is the price of one base unit",
         CostMethod::Last,
         {10, 4000},
         {.price = 30000, .qty = 1, .conversionFactor = 12, .baseQty = 12},
         2500.0},
        {"last is not rounded",
         CostMethod::Last,
         {0, 0},
         {.price = 10000, .qty = 1, .conversionFactor = 3, .baseQty = 3},
         10000.0 / 3.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is exact, with no tolerance. It works for the 10000 / 3 case because the
        // expected value is the same unrounded division, while the averages are whole numbers
        // after rounding: (1 + 2) / 2 = 1.5 becomes 2, and 4000.5 becomes 4001. At a stock of -24
        // the plain formula would divide by 24 - 24 = 0.
        EXPECT_EQ(costAfterPurchase(c.method, c.before, c.line), c.cost);
    }
}

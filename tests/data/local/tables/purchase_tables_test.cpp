#include "data/local/tables/purchase_rules.h"
#include "data/local/tables/purchase_tables.h"

#include "../test_database.h"

#include <gtest/gtest.h>

TEST(PurchaseTablesTest, InsertFormDefaultsStockAndCostAdjustment)
{
    auto db = makeTestDatabase();
    const PurchaseTable purchases;
    purchases.insert(*db, PurchaseCompanion::insert({.id = "p1", .number = "PO/240101/001",
                                                     .supplierName = "Supplier Demo",
                                                     .status = "Completed",
                                                     .createdAt = 1700000000}));
    const PurchaseRow row = purchases.select(*db).value(0);
    EXPECT_TRUE(row.stockAdjustment);
    EXPECT_EQ(row.costAdjustment, QStringLiteral("Average"));
    EXPECT_FALSE(row.isDeleted);
    EXPECT_FALSE(row.supplier.has_value());
    EXPECT_EQ(CostMethodX::fromStorage(row.costAdjustment), CostMethod::Average);

    PurchaseItemsTable().insert(
        *db, PurchaseItemsCompanion::insert({.id = "l1", .purchase = "p1", .product = "kopi",
                                             .item = "kopi-1"}));
    const PurchaseItem line = PurchaseItemsTable().select(*db).value(0);
    EXPECT_FALSE(line.baseQty.has_value());
    EXPECT_FALSE(line.isDeleted);
}

TEST(PurchaseTablesTest, CostMethodTextsMapBothWays)
{
    for (const CostMethod method : {CostMethod::None, CostMethod::Average, CostMethod::Last})
        EXPECT_EQ(CostMethodX::fromStorage(CostMethodX::storageName(method)), method);
    EXPECT_EQ(CostMethodX::storageName(CostMethod::None), QStringLiteral("None"));
    EXPECT_EQ(CostMethodX::storageName(CostMethod::Last), QStringLiteral("Last"));
    EXPECT_EQ(CostMethodX::fromStorage(QStringLiteral("last")), CostMethod::Average);
    EXPECT_EQ(CostMethodX::fromStorage(QString()), CostMethod::Average);
}

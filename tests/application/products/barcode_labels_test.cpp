/*
 * Checks which items get a barcode label and what the print requests built from them contain. The
 * first test covers the filter on the SKU; the second feeds one item list and one copies map
 * through the total, the titles and the requests, so that the three have to agree.
 */
#include "application/products/barcode_labels.h"

#include <gtest/gtest.h>

namespace {

Item item(const QString &id, const QString &name, const std::optional<QString> &sku,
          std::optional<qint64> price = 1000)
{
    Item out;
    out.id = id;
    out.product = "p1";
    out.name = name;
    out.sku = sku;
    out.price = price;
    return out;
}

} // namespace

TEST(BarcodeLabelsTest, OnlyItemsWithASkuAreLabelled)
{
    // Three kinds of SKU: absent, blanks only, and real. The blank one has to count as absent,
    // which leaves item c alone.
    const QList<Item> items = {item("a", "A", std::nullopt), item("b", "B", QString("   ")),
                               item("c", "C", QString("899"))};
    const QList<Item> kept = BarcodeLabels::labelledItems(items);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().id, "c");
    EXPECT_TRUE(BarcodeLabels::labelledItems({items[0], items[1]}).isEmpty());
}

TEST(BarcodeLabelsTest, RequestsCarryCopiesAndTheVariantUnlessNamedLikeTheProduct)
{
    const QList<Item> items = {item("a", "Kopi", QString("1")),
                               item("b", "Besar", QString("2"), std::nullopt),
                               item("c", "", QString("3"))};
    // Only b has an entry; an item missing from the map counts as one copy, so the total is 1 + 5
    // + 1 = 7.
    const QHash<QString, int> copies{{"b", 5}};
    EXPECT_EQ(BarcodeLabels::total(items, copies), 7);
    EXPECT_EQ(BarcodeLabels::titleOf("Kopi", items[0]), "Kopi");
    EXPECT_EQ(BarcodeLabels::titleOf("Kopi", items[1]), "Kopi - Besar");
    EXPECT_EQ(BarcodeLabels::titleOf("Kopi", items[2]), "Kopi");

    const QList<BarcodeLabelRequest> requests = BarcodeLabels::requests("Kopi", items, copies);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].variant, std::nullopt);
    EXPECT_EQ(requests[0].qty, 1);
    EXPECT_EQ(requests[0].price, 1000);
    EXPECT_EQ(requests[1].variant, QString("Besar"));
    EXPECT_EQ(requests[1].qty, 5);
    // Item b was built without a price, and the request carries 0 for it.
    EXPECT_EQ(requests[1].price, 0);
    EXPECT_EQ(requests[1].sku, "2");
    EXPECT_EQ(requests[2].name, "Kopi");
    EXPECT_EQ(requests[2].variant, std::nullopt);
}

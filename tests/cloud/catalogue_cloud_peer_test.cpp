// The catalogue's cloud reads against the real local server: the product list with branch prices
// and the categories, seeded by the owner of the demo tenant through the REST API.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/remote/directus_client.h"
#include "application/categories/data/category_repository.h"
#include "application/products/data/products_cloud_repository.h"
#include "support/cloud_peer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Seeds a small catalogue as the owner over plain REST before a test, then reads it back through
// the app's cloud repositories and compares the rows. Seeding runs from category to product to
// item to branch price, since a later row names an earlier one by the cloud id that create
// returned. Names carry a marker made fresh in SetUp, so rows left on the server by other runs
// don't disturb the checks. The deleted, raw-material and item-less rows are there to be filtered
// out or counted differently.
class CatalogueCloudPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        // A skip in the base SetUp ends just that function, so this one has to stop by itself
        // before it signs in to a server that isn't there.
        if (IsSkipped())
            return;
        m_owner = signedIn("sampleShop", "owner");
        m_tenant = tenant("sampleShop")["subscription"].get<QString>();
        m_branch = tenant("sampleShop")["branches"][0].get<QString>();
        m_marker = IdGen::v4();
        m_category = create("Categories", {{"name", name("Minuman")}});
        (void)create("Categories", {{"name", name("Dihapus")}, {"is_deleted", true}});
        const QString product = create(
            "Products", {{"name", name("Kopi")}, {"type", "Variasi"}, {"category", m_category}});
        // The item's own price of 9000 differs from the branch price of 8000 set below, so the
        // test can tell which of the two the list shows.
        m_item = create("Items", {{"product", product},
                                  {"name", "Gelas"},
                                  {"price", 9000},
                                  {"cost", 4000.5},
                                  {"item_role", "sellable"}});
        (void)create(
            "Items",
            {{"product", product}, {"name", "Biji"}, {"price", 0}, {"item_role", "raw_material"}});
        (void)create("Items",
                     {{"product", product}, {"name", "Lama"}, {"price", 1}, {"is_deleted", true}});
        (void)create("BranchItemPrice", {{"item", m_item}, {"branch", m_branch}, {"price", 8000}});
        // A product without a live item is never listed.
        (void)create("Products", {{"name", name("Kosong")}, {"type", "Single"}});
    }

    [[nodiscard]] QString name(const char *word) const
    {
        return m_marker + QLatin1Char(' ') + QString::fromLatin1(word);
    }

    QString create(const char *collection, const Json &row)
    {
        const Json answer = m_owner->client.post(
            DirectusClient::path({QStringLiteral("items"), QString::fromLatin1(collection)}), row);
        return answer["data"]["id"].get<QString>();
    }

    std::unique_ptr<PeerDevice> m_owner;
    QString m_tenant;
    QString m_branch;
    QString m_marker;
    QString m_category;
    QString m_item;
};

} // namespace

TEST_F(CatalogueCloudPeerTest, TheProductListShowsTheBranchPriceAndHidesCostFromACashier)
{
    CloudReadApi owner(m_owner->client, {m_tenant, m_branch, false});
    const QList<ProductListItem> rows =
        ProductsCloudRepository(owner, m_branch, true, std::nullopt).list({.search = m_marker}, 0);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, name("Kopi"));
    EXPECT_EQ(rows[0].price, 8000);
    EXPECT_EQ(rows[0].cost, 4000.5);
    // Gelas and Biji count, while the deleted Lama doesn't. With sellableOnly the raw material
    // Biji drops out too, which leaves 1.
    EXPECT_EQ(rows[0].variantCount, 2);
    EXPECT_EQ(rows[0].categoryName, name("Minuman"));
    EXPECT_TRUE(rows[0].isVariant());
    EXPECT_EQ(ProductsCloudRepository(owner, m_branch, true, std::nullopt)
                  .list({.categoryId = m_category, .sellableOnly = true}, 0)
                  .first()
                  .variantCount,
              1);

    const std::unique_ptr<PeerDevice> cashier = signedIn("sampleShop", "kasir");
    // The cashier's scope sets the last flag and the repository gets false where the owner passed
    // true. The same product then comes back with cost 0 instead of 4000.5.
    CloudReadApi restricted(cashier->client, {m_tenant, m_branch, true});
    const QList<ProductListItem> seen =
        ProductsCloudRepository(restricted, m_branch, false, std::nullopt)
            .list({.search = m_marker}, 0);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].price, 8000);
    EXPECT_EQ(seen[0].cost, 0);
}

TEST_F(CatalogueCloudPeerTest, CategoriesAreTheLiveOnesByName)
{
    CloudReadApi owner(m_owner->client, {m_tenant, std::nullopt, false});
    const QList<Category> categories = CategoriesCloudRepository(owner).getAll();
    // The tenant may hold categories of other runs, so the test looks for its own by id and
    // expects no total.
    const auto mine = std::find_if(categories.begin(), categories.end(),
                                   [&](const Category &c) { return c.id == m_category; });
    ASSERT_NE(mine, categories.end());
    EXPECT_EQ(mine->name, name("Minuman"));
    EXPECT_TRUE(std::none_of(categories.begin(), categories.end(),
                             [&](const Category &c) { return c.name == name("Dihapus"); }));
    // Checks the whole list, not just this run's rows. Equal names pass, because is_sorted fails
    // only when a later name is less than the one before it.
    EXPECT_TRUE(
        std::is_sorted(categories.begin(), categories.end(),
                       [](const Category &a, const Category &b) { return a.name < b.name; }));
}

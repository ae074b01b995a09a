// Two tills of one shop, offline on the same day, each add the unit "Lusin", each give "Kopi
// Literan" its recipe and each set the branch's price of "Kopi Susu". Against the real local
// server: once both have pushed, the cloud holds one unit of that name (in any letter case), one
// recipe of the item with one line per material and one price per branch and item; the second
// till's rows are paired with the first's, its mirrors before and after its push never fail,
// and each till ends with one row of each. The tenant "tills" is these tests' own. Skipped
// unless ./scripts/test started the server.

#include "data/local/daos/unit_dao.h"
#include "application/branches/data/branch_price_repository.h"
#include "application/production/data/production_repository.h"
#include "application/units/data/unit_repository.h"
#include "support/test_database.h"
#include "support/till_peer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TillNamesPeerTest : public TillPeerTest
{
protected:
    TillNamesPeerTest()
        : TillPeerTest("tills")
    {}

    void SetUp() override
    {
        TillPeerTest::SetUp();
        if (IsSkipped())
            return;
        const QString product =
            created("Products", {{"local_id", m_literProduct}, {"name", "Kopi Literan"}});
        created("Items",
                {{"local_id", m_literItem}, {"product", product}, {"name", "Kopi Literan"}});
        created("Items", {{"local_id", m_beans},
                          {"product", product},
                          {"name", "Biji Kopi"},
                          {"item_role", "raw_material"}});
    }

    // The shop's catalogue on a till.
    void open(Till &till) const
    {
        stock(till);
        DatabaseConnection &db = till.main.connection();
        db.execute(QStringLiteral("INSERT INTO products (id, name) VALUES (?, 'Kopi Literan')"),
                   {m_literProduct});
        db.execute(QStringLiteral("INSERT INTO items (id, product, cost, price, stock_enabled, "
                                  "item_role) VALUES (?, ?, 14000, 30000, 1, 'sellable')"),
                   {m_literItem, m_literProduct});
        db.execute(QStringLiteral("INSERT INTO items (id, product, cost, price, stock_enabled, "
                                  "item_role) VALUES (?, ?, 9000, 0, 1, 'raw_material')"),
                   {m_beans, m_literProduct});
    }

    // The day's work of one till offline: the unit, under its own letters, the recipe of two
    // measures of beans a litre and the branch's price.
    void work(Till &till, const QString &unitName, qint64 price) const
    {
        const std::shared_ptr<SyncRecorder> recorder = offlineRecorder(till);
        UnitDao units(till.main);
        UnitRepository(units, recorder).create(unitName, QStringLiteral("lsn"));
        ProductionRepository(till.production, till.stock, recorder)
            .saveRecipe(m_literItem, ProductionMode::Stock, false,
                        {{.materialItemId = m_beans, .qty = 2}});
        BranchPriceRepository(std::shared_ptr<BranchPriceStore>(&till.prices, [](auto *) {}),
                              recorder, nullptr, false, m_branch)
            .setPrice(m_item, price, std::nullopt);
    }

    // The till's mirrors of the catalogue, each of which must run whole.
    void mirror(Till &till) const
    {
        const std::unique_ptr<SyncService> service = serviceOf(till, *m_owner, "owner");
        for (const char *collection : {"Products", "Items", "Units", "ProductionRecipes",
                                       "ProductionRecipeItems", "BranchItemPrice"}) {
            EXPECT_NO_THROW(
                service->mirrorAfterRead(QString::fromLatin1(collection)).waitForFinished())
                << collection;
        }
    }

    // Live rows of the cloud's rule, as "<id>" each.
    [[nodiscard]] QStringList liveInCloud(const char *collection, const Json &filter) const
    {
        Json all = Json::array({filter, {{"is_deleted", {{"_neq", true}}}}});
        QStringList ids;
        for (const Json &row : cloudRows(collection, {{"_and", all}}, "id"))
            ids << row["id"].get<QString>();
        return ids;
    }

    [[nodiscard]] QStringList unitsNamed(Till &till) const
    {
        return rowTexts(till.main.connection(),
                        QStringLiteral("SELECT name FROM measurement_units WHERE name LIKE ? AND "
                                       "is_deleted = 0 ORDER BY name"),
                        {m_unitName + QLatin1Char('%')});
    }

    [[nodiscard]] static QStringList recipesOf(Till &till, const QString &item)
    {
        return rowTexts(till.main.connection(),
                        QStringLiteral("SELECT r.id || ':' || (SELECT COUNT(*) FROM "
                                       "production_recipe_items i WHERE i.recipe = r.id AND "
                                       "i.is_deleted = 0) FROM production_recipes r WHERE "
                                       "r.item = ? AND r.is_deleted = 0"),
                        {item});
    }

    // A unit's name is unique in the tenant, which keeps every run's.
    const QString m_unitName = QStringLiteral("Lusin ") + IdGen::v4().left(8);
    const QString m_literProduct = IdGen::v4();
    const QString m_literItem = IdGen::v4();
    const QString m_beans = IdGen::v4();
    QTemporaryDir m_firstFolder;
    QTemporaryDir m_secondFolder;
};

TEST_F(TillNamesPeerTest, NamesAndPairsMadeOnTwoTillsOfflineAreOneRowInTheCloudAndOnEachTill)
{
    Till first(m_firstFolder.path());
    Till second(m_secondFolder.path());
    open(first);
    open(second);
    work(first, m_unitName, 20000);
    work(second, m_unitName.toUpper(), 21000);
    mirror(first);
    mirror(second);

    push(first);
    // The second till meets the first's rows while its own have not gone: it keeps its own, and
    // the mirror goes on.
    mirror(second);
    EXPECT_EQ(second.prices.get(m_branch, m_item)->price, 21000);
    const QStringList ownRecipe = recipesOf(second, m_literItem);
    EXPECT_EQ(ownRecipe.size(), 1);
    EXPECT_EQ(unitsNamed(second).size(), 2); // its own and the first's, under a name of its own
    push(second);

    const QString cloudItem =
        cloudRows("Items", {{"local_id", {{"_eq", m_item}}}}, "id")[0]["id"].get<QString>();
    const QString cloudLiter =
        cloudRows("Items", {{"local_id", {{"_eq", m_literItem}}}}, "id")[0]["id"].get<QString>();
    const QStringList unit = liveInCloud("Units", {{"name", {{"_icontains", m_unitName}}}});
    const QStringList recipe = liveInCloud("ProductionRecipes", {{"item", {{"_eq", cloudLiter}}}});
    const QStringList price =
        liveInCloud("BranchItemPrice", {{"_and", Json::array({{{"branch", {{"_eq", m_branch}}}},
                                                              {{"item", {{"_eq", cloudItem}}}}})}});
    EXPECT_EQ(unit.size(), 1);
    EXPECT_EQ(recipe.size(), 1);
    EXPECT_EQ(price.size(), 1);
    ASSERT_TRUE(unit.size() == 1 && recipe.size() == 1 && price.size() == 1);
    EXPECT_EQ(liveInCloud("ProductionRecipeItems", {{"recipe", {{"_eq", recipe[0]}}}}).size(), 1);
    // The second till's rows are the first's in the cloud, which took its values.
    const auto pairedWith = [&](const char *collection, const QString &cloudId) {
        return first.store.localIdFor(collection, cloudId).has_value()
               && second.store.localIdFor(collection, cloudId).has_value();
    };
    EXPECT_TRUE(pairedWith("Units", unit[0]));
    EXPECT_TRUE(pairedWith("ProductionRecipes", recipe[0]));
    EXPECT_TRUE(pairedWith("BranchItemPrice", price[0]));
    EXPECT_EQ(cloudRows("BranchItemPrice", {{"id", {{"_eq", price[0]}}}}, "price")[0]["price"],
              21000);

    // Both mirror: each till holds one unit of the name, one recipe of one line, one price.
    for (Till *till : {&first, &second}) {
        mirror(*till);
        EXPECT_EQ(unitsNamed(*till).size(), 1);
        EXPECT_EQ(recipesOf(*till, m_literItem).size(), 1);
        EXPECT_TRUE(recipesOf(*till, m_literItem).value(0).endsWith(QStringLiteral(":1")));
        EXPECT_EQ(till->prices.get(m_branch, m_item)->price, 21000);
    }
    EXPECT_EQ(recipesOf(first, m_literItem), recipesOf(second, m_literItem));

    // A full re-sync of each brings the same.
    for (Till *till : {&first, &second}) {
        ASSERT_NO_THROW(serviceOf(*till, *m_owner, "owner")->fullMirrorResync());
        EXPECT_EQ(unitsNamed(*till).size(), 1);
        EXPECT_EQ(recipesOf(*till, m_literItem).size(), 1);
        EXPECT_EQ(till->prices.get(m_branch, m_item)->price, 21000);
    }
}

} // namespace

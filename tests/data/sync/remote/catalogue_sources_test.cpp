/*
 * Checks how cloud rows of the catalogue collections are turned into rows of the app database.
 * Most tests hand expectStored a source, a table and a list of cases, each giving a name, the
 * cloud fields, the column to read and the text expected there. Where a table needs more fields, a
 * function of the case index supplies the base row that the case is laid over. The remaining tests
 * call applyRows directly, because they depend on rows already stored or on several rows in one
 * batch. References between collections resolve through the id map, so pairs are put there first.
 */
#include "data/sync/remote/catalogue_sources.h"

#include "foundation/utils/json.h"
#include "data/sync/remote/mapping_cases.h"

#include <gtest/gtest.h>

namespace {

class CatalogueSourcesTest : public ::testing::Test, protected SyncTestbed
{
protected:
    // Unique names keep the name indexes quiet.
    static Json named(int i) { return {{"name", "Nama " + std::to_string(i)}}; }
};

// A reference that cannot be resolved is handled per column: a category's parent becomes NULL,
// while a product's unit falls back to "unit-pcs".
TEST_F(CatalogueSourcesTest, CategoriesAndProducts)
{
    store.putMapping("Units", "unit-kg", "u-kg");
    CategoriesRemoteDataSource categories{client};
    // An explicit null name is stored as empty text. For the deleted flag the text "true" counts
    // as set, but "yes" does not.
    expectStored(categories, *this, "categories",
                 {{"parent without a local pair", {{"parent", "cat-x"}}, "parent", "NULL"},
                  {"absent name", {{"name", nullptr}}, "name", ""},
                  {"deleted as text", {{"is_deleted", "true"}}, "is_deleted", "1"},
                  {"deleted as yes", {{"is_deleted", "yes"}}, "is_deleted", "0"}});

    ProductsRemoteDataSource products{client};
    // An absent, an empty and an unknown unit all end as "unit-pcs", so a product is not left
    // without a unit. "u-kg" has a pair and becomes the local "unit-kg".
    expectStored(products, *this, "products",
                 {{"no unit", {}, "unit", "unit-pcs"},
                  {"empty unit", {{"unit", ""}}, "unit", "unit-pcs"},
                  {"unit not on this device", {{"unit", "u-gone"}}, "unit", "unit-pcs"},
                  {"mirrored unit", {{"unit", "u-kg"}}, "unit", "unit-kg"},
                  {"image kept as text", {{"image", "file-1"}}, "image", "file-1"}},
                 named);
}

TEST_F(CatalogueSourcesTest, Items)
{
    store.putMapping("Products", "prod-1", "p-1");
    ItemsRemoteDataSource items{client, true};
    // Prices are rounded to whole numbers with halves going away from zero: 12500.5 gives 12501,
    // -0.5 gives -1, and the text "12000.4" gives 12000. Cost keeps its fraction. The role must
    // match exactly, so capitals fall back to "sellable". An absent stock flag means on, yet an
    // unrecognised text such as "yes" means off. An unknown product becomes empty text, not NULL.
    expectStored(
        items, *this, "items",
        {{"fractional price", {{"price", 12500.5}}, "price", "12501"},
         {"negative half", {{"price", -0.5}}, "price", "-1"},
         {"price as text", {{"price", "12000.4"}}, "price", "12000"},
         {"absent price", {}, "price", "NULL"},
         {"raw material", {{"item_role", "raw_material"}}, "item_role", "raw_material"},
         {"raw material in capitals", {{"item_role", "RAW_MATERIAL"}}, "item_role", "sellable"},
         {"absent role", {}, "item_role", "sellable"},
         {"absent stock flag", {}, "stock_enabled", "1"},
         {"stock flag 0", {{"stock_enabled", 0}}, "stock_enabled", "0"},
         {"stock flag text 0", {{"stock_enabled", "0"}}, "stock_enabled", "0"},
         {"stock flag false", {{"stock_enabled", false}}, "stock_enabled", "0"},
         {"stock flag text false", {{"stock_enabled", "false"}}, "stock_enabled", "0"},
         {"stock flag yes", {{"stock_enabled", "yes"}}, "stock_enabled", "0"},
         {"stock flag text 1", {{"stock_enabled", "1"}}, "stock_enabled", "1"},
         {"cost kept as a real", {{"cost", 1500.75}}, "cost", "1500.75"},
         {"absent cost", {}, "cost", "NULL"},
         {"product not on this device", {{"product", "p-gone"}}, "product", ""},
         {"mirrored product", {{"product", "p-1"}}, "product", "prod-1"}});
}

// The cart quantity is local state that the cloud rows do not carry. Replacing the whole row on a
// pull would empty a cart in use.
TEST_F(CatalogueSourcesTest, AnExistingItemKeepsItsCartQuantity)
{
    mainDb.connection().execute(
        "INSERT INTO items (id, product, name, cart_qty) VALUES ('kopi', 'p', 'Kopi', 3)");
    ItemsRemoteDataSource items{client, true};
    // The first row meets the stored "kopi" and must change its name alone. The second is new and
    // starts with a quantity of 0.
    items.applyRows(mainDb, store,
                    {{{"id", "i1"}, {"local_id", "kopi"}, {"name", "Kopi susu"}},
                     {{"id", "i2"}, {"local_id", "teh"}, {"name", "Teh"}}});
    EXPECT_EQ(rowTexts(mainDb.connection(), "SELECT id, name, cart_qty FROM items ORDER BY id"),
              QStringList({"kopi Kopi susu 3", "teh Teh 0"}));
}

TEST_F(CatalogueSourcesTest, UnitsAndConversions)
{
    UnitsRemoteDataSource units{client};
    // A fractional sort is rounded here, 2.5 to 3, whereas a job status with the same value ends
    // at 0. Keep the number rules of each table apart when changing a shared helper.
    expectStored(units, *this, "measurement_units",
                 {{"sort as text", {{"sort", "3"}}, "sort", "3"},
                  {"fractional sort", {{"sort", 2.5}}, "sort", "3"},
                  {"absent sort", {}, "sort", "0"},
                  {"default unit", {{"is_default", true}}, "is_default", "1"}},
                 named);

    // Each case below gets the base row with its own index, counted from 0, so three cases need
    // three product pairs. The third case has no fields of its own and so expects "prod-2" from
    // "p-2".
    for (int i = 0; i < 3; ++i)
        store.putMapping("Products", QStringLiteral("prod-%1").arg(i),
                         QStringLiteral("p-%1").arg(i));
    ProductUnitConversionsRemoteDataSource conversions{client};
    expectStored(conversions, *this, "product_unit_conversions",
                 {{"fractional factor", {{"factor", 2.5}}, "factor", "3"},
                  {"unit not on this device", {{"unit", "u-gone"}}, "unit", ""},
                  {"mirrored product", {}, "product", "prod-2"}},
                 [](int i) {
                     return Json{{"product", "p-" + std::to_string(i)}};
                 });
}

TEST_F(CatalogueSourcesTest, AccountsCustomersSuppliersAndTables)
{
    AccountsRemoteDataSource accounts{client};
    expectStored(accounts, *this, "accounts",
                 {{"type", {{"type", "cash"}}, "type", "cash"},
                  {"absent description", {}, "description", "NULL"}});
    CustomersRemoteDataSource customers{client};
    // The phone is a text column, so a number from the cloud is stored as its digits.
    expectStored(
        customers, *this, "customers",
        {{"phone as a number", {{"phone", 812}}, "phone", "812"}, {"absent name", {}, "name", ""}});
    SuppliersRemoteDataSource suppliers{client};
    expectStored(suppliers, *this, "suppliers",
                 {{"website", {{"website", "toko.example"}}, "website", "toko.example"}}, named);

    DiningTablesRemoteDataSource tables{client};
    // Capacity is cut, not rounded: 4.7 gives 4. As text it must be a whole number, so "4" is
    // taken and "4.7" gives NULL. An absent capacity stays unknown as NULL while an absent sort
    // becomes 0. The branch is stored under its cloud id, with no lookup in the id map.
    expectStored(tables, *this, "dining_tables",
                 {{"fractional capacity", {{"capacity", 4.7}}, "capacity", "4"},
                  {"capacity 12.0", {{"capacity", 12.0}}, "capacity", "12"},
                  {"capacity as text", {{"capacity", "4"}}, "capacity", "4"},
                  {"fractional capacity as text", {{"capacity", "4.7"}}, "capacity", "NULL"},
                  {"absent capacity", {}, "capacity", "NULL"},
                  {"absent sort", {}, "sort", "0"},
                  {"sort 3.0", {{"sort", 3.0}}, "sort", "3"},
                  {"branch is not translated", {}, "branch", "b-cloud"}},
                 [](int i) {
                     Json row = named(i);
                     row["branch"] = "b-cloud";
                     return row;
                 });
}

TEST_F(CatalogueSourcesTest, TablesSharingANameInABranchDoNotBlockThePull)
{
    DiningTablesRemoteDataSource tables{client};
    // The local ids are given, so the stored order is known: table "0" is cloud row r0 and local
    // row l0.
    auto table = [](const char *id, const char *name) {
        return Json{{"id", std::string("r") + id},
                    {"local_id", std::string("l") + id},
                    {"branch", "b-cloud"},
                    {"name", name}};
    };
    auto names = [this] {
        return rowTexts(mainDb.connection(),
                        QStringLiteral("SELECT id || '=' || name FROM dining_tables ORDER BY id"));
    };

    // The cloud holds two tables of one name: the second is kept under a name of its own.
    tables.applyRows(mainDb, store, {table("0", "Meja 1"), table("1", "meja 1")});
    // The clash ignores case, since "Meja 1" and "meja 1" cannot stand side by side. The row
    // stored first keeps its name and the later one gets the suffix.
    EXPECT_EQ(names(), QStringList({"l0=Meja 1", "l1=meja 1 (2)"}));

    // Two tables swapped their names: each ends with its cloud name, whichever came first.
    tables.applyRows(mainDb, store, {table("2", "Meja 2"), table("3", "Meja 3")});
    // Written one by one, l2 would take "Meja 3" while l3 still holds it. That passing clash must
    // neither fail the batch nor leave a suffix behind.
    tables.applyRows(mainDb, store, {table("2", "Meja 3"), table("3", "Meja 2")});
    EXPECT_EQ(names(), QStringList({"l0=Meja 1", "l1=meja 1 (2)", "l2=Meja 3", "l3=Meja 2"}));

    // Once the twin is renamed in the cloud, the other gets its own name back on its next pull.
    tables.applyRows(mainDb, store, {table("0", "Meja 10"), table("1", "meja 1")});
    // Row l1 is sent again with its cloud name unchanged. Since l0 has moved to "Meja 10", the
    // name is free and the suffix goes.
    EXPECT_EQ(names().mid(0, 2), QStringList({"l0=Meja 10", "l1=meja 1"}));
}

TEST_F(CatalogueSourcesTest, AUnitNamedAsTheTillsOwnUnsentUnitWaitsBesideItUntilTheyMerge)
{
    UnitsRemoteDataSource units{client};
    DatabaseConnection &db = mainDb.connection();
    auto stored = [&db] {
        // The pattern 'u-%' picks the two units of this test and passes over ids such as
        // "unit-pcs".
        return rowTexts(db, QStringLiteral("SELECT id || '=' || name FROM measurement_units "
                                           "WHERE id LIKE 'u-%' ORDER BY id"));
    };
    // This till's "Lusin", not sent yet, on a product; another till sent its "LUSIN" first.
    db.execute("INSERT INTO measurement_units (id, name) VALUES ('u-mine', 'Lusin')");
    // The product makes the merge visible: it must not be left pointing at a unit that is gone.
    db.execute("INSERT INTO products (id, name, unit) VALUES ('p1', 'Kopi', 'u-mine')");
    const Json theirs = {{"id", "c-lusin"}, {"local_id", "u-theirs"}, {"name", "LUSIN"}};

    units.applyRows(mainDb, store, {theirs});
    // The local unit keeps its name and its row, and the pulled one takes the suffix until it is
    // known that both are the same unit.
    EXPECT_EQ(stored(), QStringList({"u-mine=Lusin", "u-theirs=LUSIN (2)"}));

    // Sent, the cloud paired this till's unit with the other's row: the next pull merges them.
    store.putMapping("Units", "u-mine", "c-lusin");
    // The same cloud row arrives again, but its cloud id is now paired with u-mine while the row
    // names u-theirs. That mismatch is what brings the two together.
    units.applyRows(mainDb, store, {theirs});
    // The row named by the cloud's local_id survives, and with u-mine gone it can carry its plain
    // name.
    EXPECT_EQ(stored(), QStringList({"u-theirs=LUSIN"}));
    EXPECT_EQ(rowTexts(db, QStringLiteral("SELECT unit FROM products WHERE id = 'p1'")),
              QStringList({"u-theirs"}));
    EXPECT_EQ(store.localIdFor("Units", "c-lusin"), QStringLiteral("u-theirs"));
    // The dropped id is still remembered with its cloud id, so something that refers to u-mine
    // later can be resolved.
    EXPECT_EQ(store.mergedCloudIdFor("Units", "u-mine"), QStringLiteral("c-lusin"));
}

} // namespace

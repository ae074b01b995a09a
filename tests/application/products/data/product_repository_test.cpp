/*
 * Runs the product repository against a real database and a fake sync recorder, and compares both
 * sides of each write: the rows stored and the operations queued. A test fills a Shop through the
 * fixture's helpers, takes a repository from it, makes the change and then reads the tables and
 * the recorder. The order of queued operations is part of what is checked, as are the refusals,
 * which must leave rows and queue as they were. Later tests cover id mapping, queue failures,
 * listing and SKU lookup.
 */
#include "application/products/data/product_repository.h"

#include "foundation/utils/json.h"
#include "data/local/daos/product_dao.h"
#include "support/catalogue_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Written in upper case on purpose: the image tests use it as it is, in lower case, and with one
// character too many.
const QString kUuid = QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301");

// Every Shop has its own recorder and tables, so a test or loop step that builds a new one starts
// without earlier writes. The dao is built on the db of the base struct, which is constructed
// first.
struct Shop : CatalogueFixture
{
    ProductDao dao{db};

    // Each call builds a new repository over the same dao and recorder. With pro set to false it
    // gets a null recorder, which is how a shop without sync is set up: rows are stored and
    // nothing is queued.
    ProductRepository repository(StaffRole role = StaffRole::Owner, bool pro = true)
    {
        return ProductRepository(dao, pro ? recorder : nullptr, role);
    }

    // "Kopi" with items k1 (sellable) and k2 (raw material), conversion c1 to unit-dus.
    void kopi(const SqlValue &image = SqlValue())
    {
        // The base unit is unit-pcs. Updates in the tests below pass the same unit again unless
        // the change of unit is the point, because a change can be refused once stock exists.
        product("p1", "Kopi", "Variasi", QStringLiteral("unit-pcs"), image);
        item("k1", "p1");
        item("k2", "p1", 0, "raw_material");
        conversion("c1", "p1", "unit-dus");
    }
};

// The SKU is derived from the name, so "Gelas" gives "SKU-Gelas". A very long name therefore makes
// a very long SKU too.
ItemInput sellable(std::optional<QString> id, const QString &name, qint64 price = 1000)
{
    return {.id = std::move(id),
            .name = name,
            .price = price,
            .cost = 250.5,
            .sku = QStringLiteral("SKU-") + name,
            .stockEnabled = false};
}

// The price of 5000 and the switched-off stock are deliberately wrong for a raw material. The
// repository has to store price 0 and stock on, so a test that finds the given values again has
// caught a missing rule.
ItemInput raw(std::optional<QString> id, const QString &name)
{
    return {.id = std::move(id),
            .name = name,
            .price = 5000,
            .cost = 10,
            .sku = std::nullopt,
            .stockEnabled = false,
            .role = ItemRole::RawMaterial};
}

// Returns the text of the refusal, or an empty string if the write went through. Only AppException
// is caught; another exception leaves the function and fails the test instead of passing for a
// refusal.
QString refusalOf(const std::function<void()> &write)
{
    try {
        write();
    } catch (const AppException &error) {
        return error.userText();
    }
    return {};
}

// The index is the position in queue order, so a test using it also depends on that order: in a
// create or update the product itself is at 0.
Json payloadOf(const FakeSyncRecorder &recorder, int index)
{
    return recorder.writes().at(index).payload;
}

TEST(ProductRepositoryTest, CreateInLiteStoresTheRowsWithRawMaterialRulesAndQueuesNothing)
{
    Shop shop;
    const QString id =
        shop.repository(StaffRole::Owner, false)
            .create(QStringLiteral("cat"), std::nullopt,
                    {sellable(std::nullopt, "Gelas"), raw(std::nullopt, "Biji")}, "Kopi", "Variasi",
                    {{std::nullopt, "unit-dus", 12}}, QStringLiteral("unit-pcs"));

    EXPECT_EQ(shop.rows("products"), QStringList{id + "|Kopi|cat|Variasi|NULL|unit-pcs|0"});
    // Ordering by rowid gives the order of insertion, since the generated ids say nothing about
    // which item came first.
    const QList<ResultRow> items = shop.db.connection().select(
        "SELECT type, name, price, cost, sku, item_role, stock_enabled, product FROM items "
        "ORDER BY rowid");
    ASSERT_EQ(items.size(), 2);
    // Biji was given with price 5000 and stock off, and is expected as 0 and 1. Gelas keeps its
    // 1000 and its 0, so the rule must not touch sellable items.
    const QStringList expected[] = {
        {"Variasi", "Gelas", "1000", "250.5", "SKU-Gelas", "sellable", "0", id},
        {"Variasi", "Biji", "0", "10", "NULL", "raw_material", "1", id}};
    for (int i = 0; i < 2; ++i) {
        QStringList got;
        for (int c = 0; c < items[i].size(); ++c)
            got << (items[i].at(c).isNull() ? "NULL" : items[i].at(c).toText());
        EXPECT_EQ(got, expected[i]);
    }
    EXPECT_EQ(shop.db.connection()
                  .selectOne("SELECT unit || ':' || factor || ':' || product FROM "
                             "product_unit_conversions")
                  ->at(0)
                  .toText(),
              "unit-dus:12:" + id);
    EXPECT_TRUE(shop.recorder->writes().isEmpty());
}

TEST(ProductRepositoryTest, CreateQueuesProductItemsAndConversionsWithTheirPayloads)
{
    Shop shop;
    const QString id = shop.repository().create(
        std::nullopt, std::nullopt,
        {sellable(QStringLiteral("given-item"), "Gelas"), raw(std::nullopt, "Biji")}, "Kopi",
        "Variasi", {{std::nullopt, "unit-dus", 12}}, std::nullopt);

    const QList<SyncWriteOperation> writes = shop.recorder->writes();
    ASSERT_EQ(writes.size(), 4);
    // Ids that were not given are generated, so they are taken from the queue and then expected in
    // the matching payload. The item that came with an id has to keep it.
    const QString rawId = writes[2].localPk;
    const QString conversionId = writes[3].localPk;
    EXPECT_EQ(shop.queued(), (QStringList{"Products create " + id, "Items create given-item",
                                          "Items create " + rawId,
                                          "ProductUnitConversions create " + conversionId}));
    // A create sends the whole row, including the local id and the deleted flag, with null for a
    // missing category or unit. The image is the exception: without one the key is left out
    // altogether.
    EXPECT_EQ(writes[0].payload,
              Json::parse(R"({"local_id":")" + id.toStdString()
                          + R"(","name":"Kopi","category":null,)"
                            R"("type":"Variasi","unit":null,"is_deleted":false})"));
    EXPECT_EQ(writes[1].payload,
              Json::parse(R"({"local_id":"given-item","product":")" + id.toStdString()
                          + R"(","name":"Gelas","type":"Variasi","price":1000,"cost":250.5,)"
                            R"("sku":"SKU-Gelas","item_role":"sellable","stock_enabled":false,)"
                            R"("is_deleted":false})"));
    // The queued payload must follow the same raw material rules as the stored row: price 0 and
    // stock enabled, not the 5000 and false that were passed in.
    EXPECT_EQ(writes[2].payload,
              Json::parse(R"({"local_id":")" + rawId.toStdString() + R"(","product":")"
                          + id.toStdString()
                          + R"(","name":"Biji","type":"Variasi","price":0,"cost":10.0,)"
                            R"("sku":null,"item_role":"raw_material","stock_enabled":true,)"
                            R"("is_deleted":false})"));
    EXPECT_EQ(writes[3].payload,
              Json::parse(R"({"local_id":")" + conversionId.toStdString() + R"(","product":")"
                          + id.toStdString()
                          + R"(","unit":"unit-dus","factor":12,"is_deleted":false})"));
    for (const SyncWriteOperation &write : writes)
        EXPECT_EQ(write.branch, std::nullopt);
}

// An image text in the form of a file id is sent as a reference under "image", in either letter
// case. Other non-empty text counts as picture data and goes under "_image_b64". One extra
// character after the id is enough to move it to the second group.
TEST(ProductRepositoryTest, ImageEntryFollowsWhatTheImageIs)
{
    const struct
    {
        const char *name;
        std::optional<QString> image;
        const char *key; // nullptr: no image key
    } cases[] = {{"none", std::nullopt, nullptr},
                 {"empty", QString(), nullptr},
                 {"upper-case file id", kUuid, "image"},
                 {"lower-case file id", kUuid.toLower(), "image"},
                 {"picture data", QStringLiteral("iVBORw0KGgo="), "_image_b64"},
                 {"almost a file id", kUuid + "0", "_image_b64"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        (void)shop.repository().create(std::nullopt, c.image, {}, "Kopi", "Single", {},
                                       std::nullopt);
        const Json payload = payloadOf(*shop.recorder, 0);
        // The key is tested for null first, because building a std::string from a null pointer is
        // undefined. Both keys are checked in each case, so a payload carrying the two together
        // fails as well.
        EXPECT_EQ(payload.contains("image"), c.key && std::string(c.key) == "image");
        EXPECT_EQ(payload.contains("_image_b64"), c.key && std::string(c.key) == "_image_b64");
        if (c.key) {
            EXPECT_EQ(payload.at(c.key), c.image->toStdString());
        }
    }
}

TEST(ProductRepositoryTest, ClearingAStoredImageSendsNullAndStoresNone)
{
    const struct
    {
        const char *name;
        SqlValue stored;
        std::optional<QString> given;
        // A JSON null and a missing key mean different things here: null tells the cloud to drop
        // the image, while no key leaves the image out of the update. The discarded value stands
        // for the second and is tested before at(), which would throw on a missing key.
        Json expected; // discarded: no key
    } cases[] = {{"cleared", kUuid, QString(), nullptr},
                 {"never had one", SqlValue(), std::nullopt, Json::value_t::discarded},
                 {"kept", kUuid, kUuid, kUuid.toStdString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        shop.kopi(c.stored);
        shop.repository().update(std::nullopt, "p1", c.given,
                                 {sellable(QStringLiteral("k1"), "Gelas"), raw("k2", "Biji")},
                                 "Kopi", "Variasi", {{"c1", "unit-dus", 12}},
                                 QStringLiteral("unit-pcs"));
        const Json payload = payloadOf(*shop.recorder, 0);
        if (c.expected.is_discarded())
            EXPECT_FALSE(payload.contains("image"));
        else
            EXPECT_EQ(payload.at("image"), c.expected);
        // The column must be null exactly when no image or an empty one was given, so an empty
        // text is not stored as such.
        EXPECT_EQ(shop.db.connection().selectOne("SELECT image FROM products")->at(0).isNull(),
                  !c.given || c.given->isEmpty());
    }
}

// Each case prepares a fresh shop, tries one forbidden write and expects its exact text. The
// comparison of the catalogue and the empty queue show that the refusal came before any change was
// kept, not halfway through.
TEST(ProductRepositoryTest, EveryRefusalHasItsTextAndChangesNothing)
{
    const struct
    {
        const char *name;
        std::function<void(Shop &)> setUp;
        std::function<void(ProductRepository &)> write;
        const char *text;
    } cases[] = {
        {"base unit after a deleted stock row", [](Shop &s) { s.stock("k1", 5, true); },
         [](ProductRepository &r) {
             // The unit goes from unit-pcs to unit-dus. The only stock row is a deleted one, yet
             // it still counts as history.
             r.update(std::nullopt, "p1", std::nullopt, {sellable("k1", "a"), raw("k2", "b")},
                      "Kopi", "Variasi", {}, QStringLiteral("unit-dus"));
         },
         "Satuan utama tidak dapat diubah setelah ada riwayat stok."},
        {"produced item as raw material, unchanged role",
         [](Shop &s) {
             // The stored role is changed first, so the update brings no change of role. The
             // refusal must therefore rest on k1 being the product of a recipe, not on a
             // comparison of the old and new role.
             s.sql("UPDATE items SET item_role = 'raw_material' WHERE id = 'k1'");
             s.recipe("r1", "k1", {"k2"});
         },
         [](ProductRepository &r) {
             r.update(std::nullopt, "p1", std::nullopt, {raw("k1", "a"), raw("k2", "b")}, "Kopi",
                      "Variasi", {}, QStringLiteral("unit-pcs"));
         },
         "Item hasil produksi tidak dapat diubah menjadi bahan baku."},
        {"material as sellable",
         [](Shop &s) {
             s.product("p2", "Latte");
             s.item("l1", "p2");
             s.recipe("r1", "l1", {"k2"});
         },
         [](ProductRepository &r) {
             // k2 is used by a recipe of another product, so the check has to look beyond the
             // items of p1.
             r.update(std::nullopt, "p1", std::nullopt, {sellable("k1", "a"), sellable("k2", "b")},
                      "Kopi", "Variasi", {}, QStringLiteral("unit-pcs"));
         },
         "Item masih digunakan pada BOM dan harus tetap berjenis Bahan Baku."},
        {"removed variant feeds a kept variant's recipe",
         [](Shop &s) { s.recipe("r1", "k1", {"k2"}); },
         [](ProductRepository &r) {
             // Leaving k2 out of the list means deleting it, but k1 stays and its recipe still
             // needs it. Removing the whole product in a later test is allowed, as that recipe
             // goes too.
             r.update(std::nullopt, "p1", std::nullopt, {sellable("k1", "a")}, "Kopi", "Variasi",
                      {}, QStringLiteral("unit-pcs"));
         },
         "Varian tidak dapat dihapus karena masih digunakan sebagai bahan baku pada resep "
         "produksi lain."},
        {"product feeds another product's recipe",
         [](Shop &s) {
             // The recipe belongs to p2 and would survive the removal of p1, leaving it with a
             // missing material.
             s.product("p2", "Latte");
             s.item("l1", "p2");
             s.recipe("r1", "l1", {"k2"});
         },
         [](ProductRepository &r) { r.remove("p1"); },
         "Produk tidak dapat dihapus karena masih digunakan sebagai bahan baku pada resep "
         "produksi lain."},
        // The cloud keeps 255 characters of a name or code: a longer one would be refused on
        // its way there long after the save.
        {"product name too long on create", [](Shop &) {},
         [](ProductRepository &r) {
             (void)r.create(std::nullopt, std::nullopt, {sellable(std::nullopt, "a")},
                            QString(256, QLatin1Char('k')), "Single", {}, std::nullopt);
         },
         "Nama produk maksimal 255 karakter"},
        {"variant name too long on update", [](Shop &) {},
         [](ProductRepository &r) {
             // The SKU made from this name has 260 characters and is too long as well. The
             // expected text is the one about the name, so the name has to be checked before the
             // SKU.
             r.update(std::nullopt, "p1", std::nullopt,
                      {sellable("k1", QString(256, QLatin1Char('v'))), raw("k2", "b")}, "Kopi",
                      "Variasi", {}, QStringLiteral("unit-pcs"));
         },
         "Nama varian maksimal 255 karakter"},
        {"SKU too long", [](Shop &) {},
         [](ProductRepository &r) {
             // A short name with a SKU of 256 characters, one above the limit, leaves the SKU as
             // the only reason to refuse.
             ItemInput item = sellable("k1", "a");
             item.sku = QString(256, QLatin1Char('9'));
             r.update(std::nullopt, "p1", std::nullopt, {item, raw("k2", "b")}, "Kopi", "Variasi",
                      {}, QStringLiteral("unit-pcs"));
         },
         "SKU maksimal 255 karakter"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        shop.kopi();
        c.setUp(shop);
        // Taken after the case's own preparation, so that only the effect of the refused write is
        // compared.
        const QStringList before = shop.catalogue();
        ProductRepository repository = shop.repository();
        EXPECT_EQ(refusalOf([&] { c.write(repository); }), QString::fromUtf8(c.text));
        EXPECT_EQ(shop.catalogue(), before);
        EXPECT_TRUE(shop.recorder->writes().isEmpty());
    }
}

TEST(ProductRepositoryTest, ACashierIsRefusedEveryWriteBeforeAnythingIsRead)
{
    Shop shop;
    // Any read would fail on the missing tables.
    shop.sql("DROP TABLE items");
    shop.sql("DROP TABLE products");
    ProductRepository repository = shop.repository(StaffRole::Kasir);
    const std::function<void()> writes[] = {
        [&] { (void)repository.create(std::nullopt, std::nullopt, {}, "A", "Single", {}, {}); },
        [&] { repository.update(std::nullopt, "p1", std::nullopt, {}, "A", "Single", {}, {}); },
        [&] { repository.remove("p1"); }};
    // The exact text matters: an error from a missing table would carry other words or escape
    // refusalOf, so a match shows that the role was checked first.
    for (const auto &write : writes)
        EXPECT_EQ(refusalOf(write), "Akses hanya lihat.");
    EXPECT_TRUE(shop.recorder->writes().isEmpty());
}

TEST(ProductRepositoryTest, TheFallbackUnitCountsForAProductWithoutOne)
{
    Shop shop;
    shop.product("p1", "Kopi");
    shop.item("k1", "p1");
    shop.stock("k1", 3);
    // There is stock history, and the unit goes from none to unit-pcs. This is accepted because a
    // product without a unit already counts as using that one; only a move to another unit would
    // be a change.
    shop.repository().update(std::nullopt, "p1", std::nullopt, {sellable("k1", "Kopi")}, "Kopi",
                             "Single", {}, QStringLiteral("unit-pcs"));
    EXPECT_EQ(shop.db.connection().selectOne("SELECT unit FROM products")->at(0).toText(),
              "unit-pcs");
}

// k2 feeds a recipe of another product, so its role is guarded, but the update keeps it raw. The
// new items have no id and hence no recipes to protect, whichever role they have.
TEST(ProductRepositoryTest, RoleGuardsSpareNewItems)
{
    Shop shop;
    shop.kopi();
    shop.product("p2", "Latte");
    shop.item("l1", "p2");
    shop.recipe("r1", "l1", {"k2"});
    // A new sellable and a new raw item beside the guarded ones pass.
    shop.repository().update(
        std::nullopt, "p1", std::nullopt,
        {sellable("k1", "a"), raw("k2", "b"), sellable(std::nullopt, "c"), raw(std::nullopt, "d")},
        "Kopi", "Variasi", {{"c1", "unit-dus", 12}}, QStringLiteral("unit-pcs"));
    // k1, k2 and the two new ones make 4 live items.
    EXPECT_EQ(shop.db.connection()
                  .selectOne("SELECT COUNT(*) FROM items WHERE product = 'p1' AND is_deleted = 0")
                  ->at(0)
                  .toInt(),
              4);
}

TEST(ProductRepositoryTest, UpdateDeletesLeftOutItemsWithTheirRecipesInQueueOrder)
{
    Shop shop;
    shop.kopi();
    shop.item("k3", "p1", 3000);
    shop.recipe("r3", "k3", {"k2"}); // k3's own recipe goes with it
    shop.conversion("c2", "p1", "unit-pak");

    // The lists passed to update are complete: whatever is stored but not listed gets deleted.
    // Here that is item k3 and, because of the empty conversion list, both c1 and c2.
    shop.repository().update(QStringLiteral("cat"), "p1", std::nullopt,
                             {sellable("k1", "a"), raw("k2", "b"), sellable(std::nullopt, "n")},
                             "Kopi", "Variasi", {}, QStringLiteral("unit-pcs"));

    // The new item's id is generated; it sits at index 3, after the product at 0, k1 at 1 and k2
    // at 2.
    const QString newItem = shop.recorder->writes().at(3).localPk;
    // Kept and new rows come first, then the deletions. Within these, the recipe line goes before
    // its recipe and the recipe before the item it produces, so no queued step leaves a row
    // pointing at one already deleted.
    EXPECT_EQ(
        shop.queued(),
        (QStringList{"Products update p1", "Items update k1", "Items update k2",
                     "Items create " + newItem, "ProductionRecipeItems delete r3-1",
                     "ProductionRecipes delete r3", "Items delete k3",
                     "ProductUnitConversions delete c1", "ProductUnitConversions delete c2"}));
    // An update names the row by its key alone, so the payload has no local id and no deleted
    // flag, unlike that of a create.
    EXPECT_EQ(
        payloadOf(*shop.recorder, 0),
        Json::parse(R"({"name":"Kopi","category":"cat","type":"Variasi","unit":"unit-pcs"})"));
    EXPECT_EQ(payloadOf(*shop.recorder, 1),
              Json::parse(R"({"name":"a","type":"Variasi","price":1000,"cost":250.5,)"
                          R"("sku":"SKU-a","item_role":"sellable","stock_enabled":false})"));
    // Deleting marks the rows and leaves them in the table, so they are still found here; live
    // rows have to be selected by is_deleted.
    EXPECT_EQ(shop.rows("production_recipes"), QStringList{"r3|k3|stock|0|0|1"});
    EXPECT_EQ(shop.rows("production_recipe_items"), QStringList{"r3-1|r3|k2|1|1"});
    EXPECT_EQ(shop.db.connection().select("SELECT id FROM items WHERE is_deleted = 1").size(), 1);
    EXPECT_EQ(shop.db.connection()
                  .selectOne("SELECT COUNT(*) FROM product_unit_conversions WHERE is_deleted = 0")
                  ->at(0)
                  .toInt(),
              0);
}

TEST(ProductRepositoryTest, RemovingTheWholeProductTakesItsOwnRecipesAlong)
{
    Shop shop;
    shop.kopi();
    shop.recipe("r1", "k1", {"k2"});
    shop.repository().remove("p1");
    // k2 is a material of r1, but r1 makes an item of the same product and is deleted first, so
    // nothing that remains needs k2. The product comes last, after everything that refers to it.
    EXPECT_EQ(shop.queued(),
              (QStringList{"ProductionRecipeItems delete r1-1", "ProductionRecipes delete r1",
                           "Items delete k2", "Items delete k1", "ProductUnitConversions delete c1",
                           "Products delete p1"}));
    // For a deletion the operation and the key say it all, so the payload is an empty object, not
    // null.
    for (const SyncWriteOperation &write : shop.recorder->writes())
        EXPECT_EQ(write.payload, Json::object());
    EXPECT_EQ(shop.rows("production_recipes"), QStringList{"r1|k1|stock|0|0|1"});
    // The flag is 0 or 1, so a sum of 2 means both items are marked.
    EXPECT_EQ(shop.db.connection().selectOne("SELECT SUM(is_deleted) FROM items")->at(0).toInt(),
              2);
}

TEST(ProductRepositoryTest, CloudIdsAreMappedToLocalIdsBeforeUse)
{
    Shop shop;
    shop.kopi();
    // The table name, the local id and the cloud id are registered for three tables, while k2 gets
    // no mapping and must pass through unchanged.
    shop.recorder->store.putMapping("Products", "p1", "cloud-p1");
    shop.recorder->store.putMapping("Items", "k1", "cloud-k1");
    shop.recorder->store.putMapping("ProductUnitConversions", "c1", "cloud-c1");
    ProductRepository repository = shop.repository();

    repository.update(std::nullopt, "cloud-p1", std::nullopt,
                      {sellable("cloud-k1", "a"), raw("k2", "b")}, "Kopi", "Variasi",
                      {{"cloud-c1", "unit-dus", 24}}, QStringLiteral("unit-pcs"));
    // The queue has to name local ids, and the mapped rows have to appear as updates. A create
    // among them would mean that a cloud id had been taken for a new row.
    EXPECT_EQ(shop.queued(), (QStringList{"Products update p1", "Items update k1",
                                          "Items update k2", "ProductUnitConversions update c1"}));
    EXPECT_EQ(payloadOf(*shop.recorder, 3), Json::parse(R"({"unit":"unit-dus","factor":24})"));
    // Reads take the cloud id too, and the product returned carries the local one.
    EXPECT_EQ(repository.getById("cloud-p1")->id, "p1");
    EXPECT_EQ(repository.itemsOf("cloud-p1").size(), 2);
    EXPECT_FALSE(repository.hasStockHistory("cloud-p1"));
}

// The local change is stored before the queue is called, so a failing queue cannot undo it. The
// caller still has to hear of it, and after a create also needs the new product's id, which the
// exception carries because no value is returned.
TEST(ProductRepositoryTest, AQueueFailureKeepsTheLocalChangeHandedOverOnce)
{
    Shop shop;
    shop.recorder->failWith(std::make_exception_ptr(AppException("antrean penuh")));
    try {
        (void)shop.repository().create(std::nullopt, std::nullopt, {sellable(std::nullopt, "a")},
                                       "Kopi", "Single", {}, std::nullopt);
        FAIL() << "the failure must reach the caller";
    } catch (const ProductPartlyQueuedException &error) {
        EXPECT_EQ(error.userText(), "antrean penuh");
        EXPECT_EQ(shop.rows("products").size(), 1);
        EXPECT_TRUE(shop.rows("products").first().startsWith(error.productId() + "|"));
    }
    // The change's writes go over together, once.
    EXPECT_EQ(shop.recorder->calls().size(), 1);

    Shop updated;
    updated.kopi();
    // This time the error is not an AppException, and it must reach the caller of update as a
    // runtime_error.
    updated.recorder->failWith(std::make_exception_ptr(std::runtime_error("disk full")));
    EXPECT_THROW(updated.repository().update(std::nullopt, "p1", std::nullopt,
                                             {sellable("k1", "Baru"), raw("k2", "b")}, "Kopi",
                                             "Variasi", {}, QStringLiteral("unit-pcs")),
                 std::runtime_error);
    // The new name is in the table although the call threw, so an exception here does not mean
    // that nothing was saved.
    EXPECT_EQ(
        updated.db.connection().selectOne("SELECT name FROM items WHERE id = 'k1'")->at(0).toText(),
        "Baru");
    EXPECT_EQ(updated.recorder->calls().size(), 1);
}

TEST(ProductRepositoryTest, LocalListFollowsWhetherStockIsKnown)
{
    Shop shop;
    shop.product("p1", "Kopi");
    shop.item("k1", "p1");
    shop.item("k2", "p1", 2000);
    // SQLite keeps text that is not a number even in a numeric column. The list has to read such a
    // cost as 0.0 instead of failing.
    shop.sql("UPDATE items SET cost = 'gratis' WHERE id = 'k1'");
    shop.stock("k2", 3);
    shop.product("p2", "Biji", "Variasi");
    shop.item("b1", "p2", 0, "raw_material");
    shop.stock("b1", 0);
    ProductRepository repository = shop.repository();

    // The last argument says that stock is not known. The in-stock filter then has no effect and
    // both products come back, with no stock figure and not marked as sold out, even though b1 has
    // a stored stock of 0.
    const QList<ProductListItem> unknown = repository.list({.inStockOnly = true}, 50, 0, false);
    ASSERT_EQ(unknown.size(), 2);
    EXPECT_EQ(unknown[0].name, "Biji");
    EXPECT_EQ(unknown[0].role, ItemRole::RawMaterial);
    // Biji has a single item and still counts as a variant product, because that follows from its
    // type and not from the number of items.
    EXPECT_TRUE(unknown[0].isVariant());
    EXPECT_EQ(unknown[0].stock, std::nullopt);
    EXPECT_FALSE(unknown[0].soldOut);
    EXPECT_EQ(unknown[1].role, ItemRole::Sellable);
    EXPECT_EQ(unknown[1].cost, 0.0);
    EXPECT_EQ(unknown[1].variantCount, 2);
    EXPECT_FALSE(unknown[1].isSingle());

    // With stock known, the same 0 of b1 becomes a real figure and marks Biji as sold out.
    const QList<ProductListItem> known = repository.list({}, 50, 0, true);
    ASSERT_EQ(known.size(), 2);
    EXPECT_TRUE(known[0].soldOut);
    EXPECT_EQ(known[0].stock, 0);
    // Biji with 0 drops out and Kopi stays through the 3 of k2, although its other item k1 has no
    // stock row.
    EXPECT_EQ(repository.list({.inStockOnly = true}, 50, 0, true).size(), 1);
    EXPECT_EQ(repository.categoryCounts().total, 2);
}

TEST(ProductRepositoryTest, FindBySkuTrimsAndSkipsRawMaterials)
{
    Shop shop;
    shop.product("p1", "Kopi");
    shop.item("k1", "p1", 1000, "sellable", QStringLiteral("ABC"));
    shop.item("k2", "p1", 0, "raw_material", QStringLiteral("RAW"));
    // This item refers to a product that has no row. It must still be found, with an empty product
    // name, so the lookup may not depend on the product being there.
    shop.item("o1", "gone", 1000, "sellable", QStringLiteral("ORPHAN"));
    const ProductRepository repository = shop.repository();

    const std::optional<SkuMatch> found = repository.findBySku("  ABC ");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->item.id, "k1");
    EXPECT_EQ(found->productName, "Kopi");
    EXPECT_EQ(repository.findBySku("ORPHAN")->productName, "");
    EXPECT_FALSE(repository.findBySku("RAW"));
    // Trimming leaves nothing to search for, which has to give no match.
    EXPECT_FALSE(repository.findBySku("   "));
}

} // namespace

TEST(ProductRepositoryTest, ANameOfTheLongestLengthTheCloudKeepsIsStored)
{
    Shop shop;
    // 255 characters, one of them outside the basic plane (two UTF-16 units).
    const QString name = QString(254, QLatin1Char('k')) + QString::fromUcs4(U"\U0001F375", 1);
    const QString id =
        shop.repository().create(std::nullopt, std::nullopt, {sellable(std::nullopt, "a")}, name,
                                 "Single", {}, std::nullopt);
    // Read back through the dao to show that the name was stored whole and the surrogate pair at
    // its end was not cut.
    EXPECT_EQ(shop.dao.getById(id)->name, name);
}

/*
 * Drives the category repository over a fixture database and a fake sync recorder, then compares
 * the stored rows and the queued writes with literal expectations. A write passes through the role
 * check, then the dao, then the recorder; the lite variant gets a null recorder and so has neither
 * queue nor id mappings. Tests build their own fixture and share no state, while repositories made
 * from one fixture see the same rows and mappings. The last test leaves the database out and reads
 * from a scripted cloud.
 */
#include "application/categories/data/category_repository.h"

#include "foundation/utils/json.h"
#include "data/local/daos/category_dao.h"
#include "support/catalogue_fixture.h"
#include "support/fake_cloud_read_api.h"

#include <gtest/gtest.h>

namespace {

struct Categories : CatalogueFixture
{
    CategoryDao dao{db};

    CategoryRepository repository(StaffRole role = StaffRole::Owner, bool pro = true)
    {
        return CategoryRepository(dao, pro ? recorder : nullptr, role);
    }
};

TEST(CategoryRepositoryTest, WritesQueueTheirEntriesAndBumpOnce)
{
    Categories shop;
    CategoryRepository repository = shop.repository();
    const QString id = repository.create("Minuman");
    // The mapping can be added once create has returned the local id. From here the calls name the
    // category by its cloud id, yet the queue below must still show the local one.
    shop.recorder->store.putMapping("Categories", id, "cloud-1");
    repository.rename("cloud-1", "Minuman Dingin");
    repository.remove("cloud-1");

    EXPECT_EQ(shop.queued(), (QStringList{"Categories create " + id, "Categories update " + id,
                                          "Categories delete " + id}));
    const QList<SyncWriteOperation> writes = shop.recorder->writes();
    EXPECT_EQ(writes[0].payload,
              Json::parse(R"({"local_id":")" + id.toStdString()
                          + R"(","name":"Minuman","parent":null,"is_deleted":false})"));
    EXPECT_EQ(writes[1].payload, Json::parse(R"({"name":"Minuman Dingin"})"));
    EXPECT_EQ(writes[2].payload, Json::object());
    // Removal sets the deleted flag, the final 1, and leaves the row in place; getAll then hides
    // it.
    EXPECT_EQ(shop.rows("categories"), QStringList{id + "|Minuman Dingin|NULL|1"});
    EXPECT_TRUE(repository.getAll().isEmpty());
}

TEST(CategoryRepositoryTest, ACashierIsRefusedEveryWriteBeforeAnythingIsRead)
{
    Categories shop;
    // With the table gone, a read or write would fail with a database error instead, so the
    // read-only message proves that the role is checked first.
    shop.sql("DROP TABLE categories");
    CategoryRepository repository = shop.repository(StaffRole::Kasir);
    const std::function<void()> writes[] = {[&] { (void)repository.create("A"); },
                                            [&] { repository.rename("c1", "B"); },
                                            [&] { repository.remove("c1"); }};
    for (const auto &write : writes) {
        try {
            write();
            ADD_FAILURE() << "a cashier's write went through";
        } catch (const AppException &error) {
            EXPECT_EQ(error.userText(), "Akses hanya lihat.");
        }
    }
    EXPECT_TRUE(shop.recorder->writes().isEmpty());
}

TEST(CategoryRepositoryTest, EnsureLocalIdCopiesACloudCategoryOnce)
{
    Categories shop;
    CategoryRepository repository = shop.repository();
    shop.recorder->store.putMapping("Categories", "local-known", "cloud-known");
    EXPECT_EQ(repository.ensureLocalId({"cloud-known", "Makanan", std::nullopt, false}),
              "local-known");
    EXPECT_TRUE(shop.rows("categories").isEmpty());

    const Category picked{"cloud-new", "Snack", QStringLiteral("cloud-parent"), false};
    const QString id = repository.ensureLocalId(picked);
    EXPECT_NE(id, "cloud-new");
    EXPECT_EQ(shop.rows("categories"), QStringList{id + "|Snack|cloud-parent|0"});
    EXPECT_EQ(shop.recorder->store.localIdFor("Categories", "cloud-new"), id);
    // The first call stored a mapping, so the second finds it and adds no row.
    EXPECT_EQ(repository.ensureLocalId(picked), id);
    EXPECT_EQ(shop.rows("categories").size(), 1);
    EXPECT_EQ(repository.pickerIdFor(id), "cloud-new");

    const QString offline = repository.create("Offline");
    EXPECT_EQ(repository.pickerIdFor(offline), offline);
    // Copying the cloud category queued nothing, because the cloud already has it.
    EXPECT_EQ(shop.recorder->writes().size(), 1); // the create only
}

TEST(CategoryRepositoryTest, InLiteIdsPassUnchanged)
{
    Categories shop;
    CategoryRepository repository = shop.repository(StaffRole::Owner, false);
    EXPECT_EQ(repository.ensureLocalId({"cloud-x", "X", std::nullopt, false}), "cloud-x");
    EXPECT_EQ(repository.pickerIdFor("local-x"), "local-x");
    EXPECT_TRUE(shop.rows("categories").isEmpty());
}

TEST(CategoryRepositoryTest, CloudReadAsksForLiveCategoriesByName)
{
    FakeCloudReadApi cloud;
    // Neither row carries is_deleted, and the second has no name: missing fields come out as false
    // and as an empty name.
    cloud.onList({"Categories", "id,name,parent,is_deleted",
                  Json::parse(R"({"is_deleted":{"_neq":true}})"), "name", -1, 0},
                 {Json::parse(R"({"id":"c1","name":"Makanan","parent":null})"),
                  Json::parse(R"({"id":"c2","parent":"c1"})")});
    EXPECT_EQ(CategoriesCloudRepository(cloud).getAll(),
              (QList<Category>{{"c1", "Makanan", std::nullopt, false},
                               {"c2", "", QStringLiteral("c1"), false}}));
}

} // namespace

/*
 * Covers storing suppliers locally, queueing their changes for the cloud, reading them from the
 * cloud and validating their fields. Repository tests run against a real database from the
 * catalogue fixture, then compare the raw table rows with what the sync recorder has queued. A
 * recorder adds queued writes and the mapping between local and cloud ids, while a null one leaves
 * only the table. Cloud reads use scripted replies that match on the whole request.
 */
#include "application/suppliers/data/supplier_repository.h"

#include "foundation/utils/json.h"
#include "data/local/daos/supplier_dao.h"
#include "application/suppliers/data/supplier_cloud_repository.h"
#include "support/catalogue_fixture.h"
#include "support/fake_cloud_read_api.h"

#include <gtest/gtest.h>

namespace {

// The repository works on the DAO declared before it, so the two must keep this order. The
// recorder is shared with the base fixture, which is how a test sees the queue.
struct Suppliers : CatalogueFixture
{
    SupplierDao dao{db};
    SupplierRepository repository{dao, recorder};
};

// Email and address stay unset, so a copied row shows NULL in those two columns.
Supplier cloudSupplier(const QString &id)
{
    Supplier supplier;
    supplier.id = id;
    supplier.name = QStringLiteral("CV Sumber");
    supplier.phone = QStringLiteral("0812");
    supplier.website = QStringLiteral("sumber.id");
    return supplier;
}

TEST(SupplierRepositoryTest, ANameAloneStoresAndQueuesNulls)
{
    Suppliers shop;
    const Supplier made = shop.repository.create(QStringLiteral("CV Sumber"), {});
    // The columns are id, name, phone, email, address, website and the deleted flag.
    EXPECT_EQ(shop.rows("suppliers"), QStringList{made.id + "|CV Sumber|NULL|NULL|NULL|NULL|0"});
    // Fields that were not given are sent as explicit nulls, and the generated id goes along as
    // local_id.
    EXPECT_EQ(shop.recorder->writes().first().payload,
              Json::parse(R"({"local_id":")" + made.id.toStdString()
                          + R"(","name":"CV Sumber","phone":null,"email":null,"address":null,)"
                            R"("website":null,"is_deleted":false})"));
}

TEST(SupplierRepositoryTest, UpdateAndRemoveFollowTheIdMapAndAlwaysQueue)
{
    Suppliers shop;
    // The table is empty and no id is mapped. The update therefore stores a new row under the id
    // it was given, while the removal finds nothing to change but is queued all the same.
    shop.repository.update("cloud-only", "UD Jaya", {.phone = QStringLiteral("0813")});
    shop.repository.remove("never-seen");
    EXPECT_EQ(shop.rows("suppliers"), QStringList{"cloud-only|UD Jaya|0813|NULL|NULL|NULL|0"});
    EXPECT_EQ(shop.queued(),
              (QStringList{"Suppliers update cloud-only", "Suppliers delete never-seen"}));
    // Unlike a create, an update sends neither local_id nor is_deleted.
    EXPECT_EQ(shop.recorder->writes().first().payload,
              Json::parse(R"({"name":"UD Jaya","phone":"0813","email":null,"address":null,)"
                          R"("website":null})"));
}

TEST(SupplierRepositoryTest, EnsureLocalIdCopiesACloudSupplierOnceAndQueuesNothing)
{
    Suppliers shop;
    // One supplier is known under a mapped cloud id. The other has no mapping and is already
    // marked deleted.
    shop.sql("INSERT INTO suppliers (id, name, is_deleted) VALUES ('mapped', 'Lama', 0),"
             " ('gone', 'Tutup', 1)");
    shop.recorder->putMapping("Suppliers", "mapped", "cloud-mapped");

    EXPECT_EQ(shop.repository.ensureLocalId(cloudSupplier("cloud-mapped")), "mapped");
    // An id that exists in the table is returned as it is, even for a deleted row. No row is added
    // and no mapping is made.
    EXPECT_EQ(shop.repository.ensureLocalId(cloudSupplier("gone")), "gone");
    EXPECT_EQ(shop.rows("suppliers").size(), 2);
    EXPECT_EQ(shop.recorder->cloudIdFor("Suppliers", "gone"), std::nullopt);

    // An unknown cloud supplier is copied under a fresh local id, and the mapping is stored with
    // it. That mapping is what lets the second call return the same id instead of adding a fourth
    // row.
    const QString local = shop.repository.ensureLocalId(cloudSupplier("cloud-new"));
    EXPECT_NE(local, "cloud-new");
    EXPECT_EQ(shop.rows("suppliers").filter(local),
              QStringList{local + "|CV Sumber|0812|NULL|NULL|sumber.id|0"});
    EXPECT_EQ(shop.recorder->localIdFor("Suppliers", "cloud-new"), local);
    EXPECT_EQ(shop.repository.ensureLocalId(cloudSupplier("cloud-new")), local);
    EXPECT_EQ(shop.rows("suppliers").size(), 3);

    EXPECT_TRUE(shop.queued().isEmpty());
}

TEST(SupplierRepositoryTest, LiteWritesOnlyTheLocalTable)
{
    Suppliers shop;
    // Shares the DAO with the fixture but has no recorder, so rows and queued still show what this
    // repository did.
    SupplierRepository lite(shop.dao, nullptr);
    const Supplier made = lite.create(QStringLiteral("Toko"), {});
    lite.update(made.id, QStringLiteral("Toko Baru"), {});
    lite.remove(made.id);
    // Without a recorder the id comes straight back and no row is copied, so the table holds just
    // the supplier made above.
    EXPECT_EQ(lite.ensureLocalId(cloudSupplier("x")), "x");
    // Removal keeps the row and sets its deleted flag to 1.
    EXPECT_EQ(shop.rows("suppliers"), QStringList{made.id + "|Toko Baru|NULL|NULL|NULL|NULL|1"});
    EXPECT_TRUE(shop.queued().isEmpty());
}

TEST(SupplierRepositoryTest, CloudReadsAskEveryRowByName)
{
    FakeCloudReadApi api({QStringLiteral("tenant-1"), std::nullopt, true});
    const QString fields = QStringLiteral("id,name,phone,email,address,website");
    // The reply has a numeric id, a null phone and no email at all. The id must become the text 7,
    // and both a null and an absent field must read as no value.
    api.onList({"Suppliers", fields, Json::parse(R"({"is_deleted":{"_neq":true}})"), "name"},
               {Json{{"id", 7}, {"name", "CV Sumber"}, {"phone", nullptr}, {"website", "a.id"}}});
    // A search keeps the condition on deleted rows and adds a match on either name or phone.
    api.onList({"Suppliers", fields,
                Json::parse(R"({"_and":[{"is_deleted":{"_neq":true}},)"
                            R"({"_or":[{"name":{"_icontains":"081"}},)"
                            R"({"phone":{"_icontains":"081"}}]}]})"),
                "name"},
               {});
    const SupplierCloudRepository cloud(api);
    const QList<Supplier> all = cloud.getAll();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].id, "7");
    EXPECT_EQ(all[0].phone, std::nullopt);
    EXPECT_EQ(all[0].email, std::nullopt);
    EXPECT_EQ(all[0].website, "a.id");
    EXPECT_TRUE(cloud.search("081").isEmpty());
    // An empty search sends the same request as getAll, so it finds the one scripted supplier.
    EXPECT_EQ(cloud.search("").size(), 1);
}

TEST(SupplierRepositoryTest, FieldValidation)
{
    const QString email = QStringLiteral("Format email tidak valid");
    const QString website = QStringLiteral("Format website tidak valid");
    const struct
    {
        const char *name;
        // The three validators share this signature, so one loop can run them all. No value in
        // return means the text is accepted.
        std::optional<QString> (*check)(const std::optional<QString> &);
        std::optional<QString> text;
        std::optional<QString> message;
    } cases[] = {
        {"name of spaces", validateSupplierName, QStringLiteral("   "),
         QStringLiteral("Nama supplier wajib diisi")},
        {"name", validateSupplierName, QStringLiteral("CV Sumber"), std::nullopt},
        {"blank email", validateOptionalSupplierEmail, QStringLiteral("  "), std::nullopt},
        {"no email", validateOptionalSupplierEmail, std::nullopt, std::nullopt},
        {"email", validateOptionalSupplierEmail, QStringLiteral("a@b.co"), std::nullopt},
        {"email without a dot", validateOptionalSupplierEmail, QStringLiteral("a@b"), email},
        {"email with a space", validateOptionalSupplierEmail, QStringLiteral("a b@c.id"), email},
        {"no website", validateOptionalSupplierWebsite, std::nullopt, std::nullopt},
        {"bare host", validateOptionalSupplierWebsite, QStringLiteral("sumber.id"), std::nullopt},
        {"http", validateOptionalSupplierWebsite, QStringLiteral("http://sumber.id"), std::nullopt},
        {"other scheme", validateOptionalSupplierWebsite, QStringLiteral("ftp://sumber.id"),
         website},
        {"host without a dot", validateOptionalSupplierWebsite, QStringLiteral("sumber"), website},
        {"space inside", validateOptionalSupplierWebsite, QStringLiteral("sumber .id"), website},
        {"scheme alone", validateOptionalSupplierWebsite, QStringLiteral("https://"), website},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.check(c.text), c.message);
    }
}

} // namespace

/*
 * Checks the search, soft delete and upsert of SupplierDao on small supplier lists. Lists come
 * back in name order. A soft-deleted supplier drops out of them but can still be read by id.
 */
#include "data/local/daos/supplier_dao.h"

#include "support/test_database.h"

#include <gtest/gtest.h>

TEST(SupplierDaoTest, SearchMatchesNameOrPhoneByNameAndSkipsDeletedRows)
{
    TestDatabase db;
    SupplierDao dao(db);
    dao.upsert({.id = "s1", .name = "Toko Makmur", .phone = "0812-1"});
    dao.upsert({.id = "s2", .name = "CV Abadi", .phone = std::nullopt});
    dao.upsert({.id = "s3", .name = "PT Sentosa", .phone = "0812-3"});
    dao.upsert({.id = "s4", .name = "Agen Murah", .phone = "0812-4"});
    EXPECT_EQ(dao.softDelete(QStringLiteral("s4")), 1);

    // Text is matched anywhere in name or phone without regard to case; _ acts as the LIKE
    // wildcard for one character, so M_KMUR finds Makmur. Empty text lists the live suppliers.
    const struct
    {
        const char *text;
        QStringList found;
    } cases[] = {
        {"", {"s2", "s3", "s1"}}, {"0812", {"s3", "s1"}}, {"ABADI", {"s2"}},
        {"M_KMUR", {"s1"}},       {"Murah", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fieldOf(dao.search(QString::fromLatin1(c.text)), &Supplier::id), c.found);
    }
    EXPECT_EQ(fieldOf(dao.getAll(), &Supplier::id), (QStringList{"s2", "s3", "s1"}));
    ASSERT_TRUE(dao.getById(QStringLiteral("s4")).has_value());
    EXPECT_TRUE(dao.getById(QStringLiteral("s4"))->isDeleted);
}

TEST(SupplierDaoTest, UpsertOfAnExistingIdKeepsTheColumnsItLeavesOut)
{
    TestDatabase db;
    SupplierDao dao(db);
    dao.upsert({.id = "s1",
                .name = "Toko Makmur",
                .phone = "0812",
                .email = "a@b.id",
                .address = "Jl. Mawar 1",
                .website = "makmur.id"});
    // phone, email, address and website are unset here and must keep their first values; replacing
    // the whole row would lose them.
    dao.upsert({.id = "s1", .name = "Toko Makmur Jaya"});
    EXPECT_EQ(dao.getById(QStringLiteral("s1")),
              (Supplier{"s1", "Toko Makmur Jaya", QStringLiteral("0812"), QStringLiteral("a@b.id"),
                        QStringLiteral("Jl. Mawar 1"), QStringLiteral("makmur.id"), false}));
}

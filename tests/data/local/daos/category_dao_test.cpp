/*
 * Checks that CategoryDao lists live categories by name, while a lookup by id still finds
 * soft-deleted ones.
 */
#include "data/local/daos/category_dao.h"

#include "support/test_database.h"

#include <gtest/gtest.h>

TEST(CategoryDaoTest, SoftDeleteHidesFromTheListOnlyAndUpsertKeepsOtherColumns)
{
    TestDatabase db;
    CategoryDao dao(db);
    dao.upsert({.id = "k2", .name = "Minuman", .parent = "k0"});
    dao.upsert({.id = "k1", .name = "Makanan"});
    dao.upsert({.id = "k3", .name = "Alat"});
    // The second upsert of k2 names no parent, so the stored "k0" must survive while the name
    // changes; replacing the whole row would lose it.
    dao.upsert({.id = "k2", .name = "Minuman Dingin"});
    EXPECT_EQ(dao.softDelete(QStringLiteral("k3")), 1);

    QStringList names;
    for (const Category &category : dao.getAll())
        names << category.name;
    EXPECT_EQ(names, (QStringList{"Makanan", "Minuman Dingin"}));
    EXPECT_EQ(dao.getById(QStringLiteral("k2")),
              (Category{"k2", "Minuman Dingin", QStringLiteral("k0"), false}));
    EXPECT_EQ(dao.getById(QStringLiteral("k3")), (Category{"k3", "Alat", std::nullopt, true}));
    EXPECT_EQ(dao.getById(QStringLiteral("none")), std::nullopt);
}

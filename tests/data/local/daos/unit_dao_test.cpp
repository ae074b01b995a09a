/*
 * Checks how UnitDao lists measurement units, tells whether one is in use and builds the unit
 * options of an item. Products, items and conversions are inserted as plain SQL, while units come
 * from UnitDao or from SeedService, which must run before a test relies on ids such as unit-pcs.
 * Options lead from the item to its product, then to the product's base unit and its live
 * conversions. Soft-deleted units drop out of these reads but still count for nextSort.
 */
#include "data/local/daos/unit_dao.h"

#include "data/local/database_connection.h"
#include "data/local/seed_service.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// The id doubles as the name. The unit is an SqlValue so that a NULL can be stored, and it need
// not name an existing unit.
void addProduct(TestDatabase &db, const char *id, const SqlValue &unit, bool deleted = false)
{
    db.connection().execute(
        QStringLiteral("INSERT INTO products (id, name, unit, is_deleted) VALUES (?, ?, ?, ?)"),
        {id, id, unit, deleted});
}

void addItem(TestDatabase &db, const char *id, const char *product, bool deleted = false)
{
    db.connection().execute(
        QStringLiteral("INSERT INTO items (id, product, is_deleted) VALUES (?, ?, ?)"),
        {id, product, deleted});
}

// factor is the number of base units in one of unit, such as 1000 for a kilogram when the product
// counts in grams.
void addConversion(TestDatabase &db, const char *id, const char *product, const char *unit,
                   qint64 factor, bool deleted = false)
{
    db.connection().execute(QStringLiteral("INSERT INTO product_unit_conversions "
                                           "(id, product, unit, factor, is_deleted) "
                                           "VALUES (?, ?, ?, ?, ?)"),
                            {id, product, unit, factor, deleted});
}

void addUnit(UnitDao &dao, const char *id, const char *name, qint64 sort)
{
    MeasurementUnitsCompanion unit = MeasurementUnitsCompanion::insert({.id = id, .name = name});
    unit.sort = sort;
    dao.upsert(unit);
}

// Packs id, factor and the primary mark into one text, such as unit-gramx1*, so that one list
// comparison checks order and content.
QStringList optionIds(const QList<UnitOptionRow> &options)
{
    QStringList out;
    for (const UnitOptionRow &option : options)
        out << option.unitId + QLatin1Char('x') + QString::number(option.factor)
                   + (option.isPrimary ? QStringLiteral("*") : QString());
    return out;
}

} // namespace

TEST(UnitDaoTest, ListsLiveUnitsBySortThenName)
{
    TestDatabase db;
    UnitDao dao(db);
    addUnit(dao, "b", "Botol", 2);
    addUnit(dao, "a", "Karton", 2);
    addUnit(dao, "c", "Ikat", 1);
    addUnit(dao, "d", "Rim", 0);
    dao.softDelete(QStringLiteral("d"));
    // c has the lowest live sort; b and a share 2, so Botol comes before Karton by name.
    EXPECT_EQ(fieldOf(dao.all(), &MeasurementUnit::id), (QStringList{"c", "b", "a"}));
}

TEST(UnitDaoTest, NextSortCountsDeletedUnitsSoNumbersAreNotReused)
{
    TestDatabase db;
    UnitDao dao(db);
    EXPECT_EQ(dao.nextSort(), 1);
    SeedService(db).ensureSeeded();
    EXPECT_EQ(dao.nextSort(), 11);
    EXPECT_EQ(dao.softDelete(QStringLiteral("unit-meter")), 1);
    EXPECT_EQ(dao.nextSort(), 11);
    EXPECT_EQ(dao.softDelete(QStringLiteral("no-such-unit")), 0);
}

TEST(UnitDaoTest, OnlyLiveUnitsClashOnName)
{
    TestDatabase db;
    UnitDao dao(db);
    addUnit(dao, "u1", "Karton", 1);
    // The clash ignores case. The refused insert leaves no row behind, so u2 can be added once u1
    // is deleted.
    EXPECT_THROW(addUnit(dao, "u2", "KARTON", 2), DatabaseException);
    dao.softDelete(QStringLiteral("u1"));
    addUnit(dao, "u2", "KARTON", 2);
    EXPECT_EQ(fieldOf(dao.all(), &MeasurementUnit::id), (QStringList{"u2"}));

    // An upsert of an existing id changes only what it carries.
    MeasurementUnitsCompanion rename;
    rename.id = QStringLiteral("u2");
    rename.name = QStringLiteral("Kardus");
    rename.symbol = QStringLiteral("krd");
    dao.upsert(rename);
    const MeasurementUnit unit = dao.all().first();
    EXPECT_EQ(unit.name, QStringLiteral("Kardus"));
    EXPECT_EQ(unit.symbol, QStringLiteral("krd"));
    EXPECT_EQ(unit.sort, 2);
}

TEST(UnitDaoTest, OnlyLiveProductsAndConversionsPutAUnitInUse)
{
    TestDatabase db;
    UnitDao dao(db);
    addProduct(db, "p-live", "unit-base");
    addProduct(db, "p-gone", "unit-old", true);
    addConversion(db, "c-live", "p-live", "unit-box", 12);
    addConversion(db, "c-gone", "p-live", "unit-old", 6, true);

    // unit-old is named by a deleted product and a deleted conversion, and neither keeps it in
    // use. unit-box is in use through a conversion alone.
    const struct
    {
        const char *unit;
        bool used;
    } cases[] = {
        {"unit-base", true}, {"unit-box", true}, {"unit-old", false}, {"unit-free", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(dao.isUsed(QString::fromLatin1(c.unit)), c.used);
    }
}

TEST(UnitDaoTest, ConversionsKeepOnlyLiveRowsOfLiveUnitsInUnitOrder)
{
    TestDatabase db;
    UnitDao dao(db);
    SeedService(db).ensureSeeded();
    addProduct(db, "p", "unit-pcs");
    addConversion(db, "c-lusin", "p", "unit-lusin", 12);
    addConversion(db, "c-dus", "p", "unit-dus", 24);
    addConversion(db, "c-pak", "p", "unit-pak", 6, true);
    addConversion(db, "c-set", "p", "unit-set", 4);
    addConversion(db, "c-other", "q", "unit-pak", 10);
    dao.softDelete(QStringLiteral("unit-set"));

    // Left out are c-pak, a deleted conversion, c-set, whose unit is deleted, and c-other, which
    // belongs to another product. Dus comes before Lusin though its conversion was added later.
    const QList<UnitConversionRow> rows = dao.conversionsOf(QStringLiteral("p"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (UnitConversionRow{"c-dus", "p", "unit-dus", 24, "Dus", "dus"}));
    EXPECT_EQ(rows[1].id, QStringLiteral("c-lusin"));
    EXPECT_EQ(rows[1].unitName, QStringLiteral("Lusin"));
}

TEST(UnitDaoTest, ItemOptionsStartWithTheBaseUnitThenExtraUnitsByName)
{
    TestDatabase db;
    UnitDao dao(db);
    SeedService(db).ensureSeeded();
    addProduct(db, "p", "unit-gram");
    addItem(db, "i", "p");
    addConversion(db, "c1", "p", "unit-kilogram", 1000);
    addConversion(db, "c2", "p", "unit-dus", 5000);
    addConversion(db, "c3", "p", "unit-set", 7);
    addConversion(db, "c4", "p", "unit-pak", 250, true);
    dao.softDelete(QStringLiteral("unit-set"));
    // The base unit has factor 1 and the primary mark. Dus precedes Kilogram by name, not by
    // factor, as 5000 is above 1000. unit-set is out for its deleted unit, unit-pak for its
    // deleted conversion.
    EXPECT_EQ(optionIds(dao.optionsForItem(QStringLiteral("i"))),
              (QStringList{"unit-gramx1*", "unit-dusx5000", "unit-kilogramx1000"}));

    const UnitOptionRow base = dao.optionsForItem(QStringLiteral("i")).first();
    EXPECT_EQ(base.unitName, QStringLiteral("Gram"));
    EXPECT_EQ(base.unitSymbol, QStringLiteral("g"));

    // A deleted base unit leaves the item without its primary option.
    dao.softDelete(QStringLiteral("unit-gram"));
    EXPECT_EQ(optionIds(dao.optionsForItem(QStringLiteral("i"))),
              (QStringList{"unit-dusx5000", "unit-kilogramx1000"}));
}

TEST(UnitDaoTest, AnItemWhoseProductHasNoUnitCountsInPcs)
{
    TestDatabase db;
    UnitDao dao(db);
    SeedService(db).ensureSeeded();
    // A NULL, empty or blank-only unit is read as unit-pcs, which becomes the primary option with
    // factor 1. Each case name serves as product, item and conversion id, so the cases do not mix
    // in the shared database.
    const struct
    {
        const char *name;
        SqlValue unit;
    } cases[] = {{"null", SqlValue()}, {"empty", ""}, {"spaces", "  "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        addProduct(db, c.name, c.unit);
        addItem(db, c.name, c.name);
        addConversion(db, c.name, c.name, "unit-dus", 12);
        EXPECT_EQ(optionIds(dao.optionsForItem(QString::fromLatin1(c.name))),
                  (QStringList{"unit-pcsx1*", "unit-dusx12"}));
    }
}

TEST(UnitDaoTest, MissingOrDeletedItemsHaveNoOptions)
{
    TestDatabase db;
    UnitDao dao(db);
    SeedService(db).ensureSeeded();
    addProduct(db, "p", "unit-pcs");
    addItem(db, "gone", "p", true);
    addConversion(db, "c", "p", "unit-dus", 12);
    // The product and its conversion are live, so it is the deleted item alone that empties the
    // options.
    EXPECT_TRUE(dao.optionsForItem(QStringLiteral("gone")).isEmpty());
    EXPECT_TRUE(dao.optionsForItem(QStringLiteral("none")).isEmpty());
}

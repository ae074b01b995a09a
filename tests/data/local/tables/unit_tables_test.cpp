/*
 * Checks the uniqueness rules for measurement units and for the conversions between a product's
 * units. Both rules cover live rows only, so the tests insert a row, see a duplicate refused, flag
 * the first row as deleted and insert again. The accepted helper turns the outcome of a write into
 * true or false for these checks.
 */
#include "data/local/tables/unit_tables.h"

#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// Returns false for a database error, but also fails the test unless the message speaks of a
// unique constraint, so a write refused for some other reason does not pass as a duplicate. Other
// exception types are not caught here.
bool accepted(const std::function<void()> &write)
{
    try {
        write();
        return true;
    } catch (const DatabaseException &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("UNIQUE constraint failed: ")))
            << error.message().toStdString();
        return false;
    }
}

} // namespace

TEST(UnitTablesTest, LiveUnitNamesAreUniqueWithoutRegardToCase)
{
    auto db = TestDatabase::openConnection();
    const MeasurementUnitsTable units;
    units.insert(*db, MeasurementUnitsCompanion::insert({.id = "u1", .name = "Karton"}));

    EXPECT_FALSE(accepted([&] {
        units.insert(*db, MeasurementUnitsCompanion::insert({.id = "u2", .name = "KARTON"}));
    }));
    // Only the flag is written; the name Karton stays in the row and no longer blocks KARTON.
    units.update(*db, MeasurementUnitsCompanion{.isDeleted = true}, QStringLiteral("id = ?"),
                 {"u1"});
    EXPECT_TRUE(accepted([&] {
        units.insert(*db, MeasurementUnitsCompanion::insert({.id = "u2", .name = "KARTON"}));
    }));
    // Deleted rows may share a name among themselves.
    EXPECT_TRUE(accepted([&] {
        // At this point u1 is deleted and u2 is live, both with this name apart from case. A row
        // that is already flagged when it is inserted clashes with neither.
        units.insert(*db,
                     MeasurementUnitsCompanion{.id = "u3", .name = "karton", .isDeleted = true});
    }));
}

TEST(UnitTablesTest, OneLiveConversionPerProductAndUnit)
{
    auto db = TestDatabase::openConnection();
    const ProductUnitConversionsTable conversions;
    const auto conversion = [](const char *id, const char *unit) {
        return ProductUnitConversionsCompanion::insert(
            {.id = id, .product = "p1", .unit = unit, .factor = 12});
    };
    conversions.insert(*db, conversion("c1", "unit-dus"));
    EXPECT_FALSE(accepted([&] { conversions.insert(*db, conversion("c2", "unit-dus")); }));
    // The same product may have a conversion for another unit, so the product alone is not the
    // key.
    EXPECT_TRUE(accepted([&] { conversions.insert(*db, conversion("c2", "unit-pak")); }));
    conversions.update(*db, ProductUnitConversionsCompanion{.isDeleted = true},
                       QStringLiteral("id = ?"), {"c1"});
    // Flagging c1 frees only the pair of p1 and unit-dus, which c3 now takes over.
    EXPECT_TRUE(accepted([&] { conversions.insert(*db, conversion("c3", "unit-dus")); }));
}

/*
 * Checks creating, changing and removing measurement units against a real local database, together
 * with the writes queued for the cloud. Units adds two starting units by direct SQL, which queues
 * nothing, so what a test finds in the queue comes from its own repository calls. The tests then
 * compare the stored rows, the queue entries and their payloads. Cloud ids are accepted where a
 * mapping to the local id has been stored first.
 */
#include "application/units/data/unit_repository.h"

#include "foundation/utils/json.h"
#include "data/local/daos/unit_dao.h"
#include "support/catalogue_fixture.h"

#include <gtest/gtest.h>

namespace {

struct Units : CatalogueFixture
{
    // The repository is built from dao, so dao has to be declared first.
    UnitDao dao{db};
    UnitRepository repository{dao, recorder};

    Units()
    {
        unit("unit-pcs", "Pcs", 1);
        unit("unit-dus", "Dus", 2);
    }

    void unit(const QString &id, const QString &name, qint64 sort, bool deleted = false)
    {
        // The symbol is the name in lower case, so Dus gets dus, and the row is marked as a
        // default unit.
        sql("INSERT INTO measurement_units (id, name, symbol, sort, is_default, is_deleted) "
            "VALUES (?, ?, lower(?), ?, 1, ?)",
            {id, name, name, sort, deleted ? 1 : 0});
    }
};

bool inUse(UnitRepository &repository, const QString &id)
{
    try {
        // This really removes the unit when it may be removed, so a false result means it is gone.
        // Other exceptions pass through and fail the test.
        repository.remove(id);
    } catch (const UnitInUseException &) {
        return true;
    }
    return false;
}

TEST(UnitRepositoryTest, CreateTrimsAndQueuesTheNewUnit)
{
    Units units;
    const QString id = units.repository.create(" Karung  ", "  ");
    // The name is trimmed and the blank symbol becomes NULL. The sort number is one above the
    // highest present, 2 + 1 = 3, and the new unit isn't a default one.
    EXPECT_EQ(units.rows("measurement_units").filter(id), QStringList{id + "|Karung|NULL|3|0|0"});
    ASSERT_EQ(units.queued(), QStringList{"Units create " + id});
    EXPECT_EQ(units.recorder->writes().first().payload,
              Json::parse(R"({"local_id":")" + id.toStdString()
                          + R"(","name":"Karung","symbol":null,"sort":3,"is_default":false,)"
                            R"("is_deleted":false})"));
}

TEST(UnitRepositoryTest, LiveNamesAreUniqueWithoutRegardToCase)
{
    Units units;
    EXPECT_ANY_THROW((void)units.repository.create("dus", "d"));
    // A refused name must leave nothing in the queue.
    EXPECT_TRUE(units.recorder->writes().isEmpty());
    units.repository.remove("unit-dus");
    // Only live units hold on to their name, so it is free again after the removal.
    EXPECT_NO_THROW((void)units.repository.create("dus", "d"));
}

TEST(UnitRepositoryTest, SortNumbersAreNeverReused)
{
    Units units;
    units.unit("u12", "Kotak", 12);
    units.repository.remove("u12");
    const QString id = units.repository.create("Botol", "btl");
    // The removed unit's 12 still counts, so the next number is 13, not 3.
    EXPECT_EQ(units.rows("measurement_units").filter(id).first(), id + "|Botol|btl|13|0|0");
}

TEST(UnitRepositoryTest, RemoveRefusesTheFallbackAndUnitsInUse)
{
    Units units;
    units.unit("unit-pak", "Pak", 3);
    units.unit("unit-set", "Set", 4);
    // The set unit is the product's own unit and the dus unit is used by its conversion. The pak
    // unit belongs only to a deleted product, which doesn't block its removal.
    units.product("live", "Kopi", "Single", QStringLiteral("unit-set"));
    units.conversion("c1", "live", "unit-dus");
    units.product("gone", "Teh", "Single", QStringLiteral("unit-pak"));
    units.sql("UPDATE products SET is_deleted = 1 WHERE id = 'gone'");

    EXPECT_TRUE(inUse(units.repository, "unit-pcs")); // used by nothing, still the fallback
    EXPECT_TRUE(inUse(units.repository, "unit-dus"));
    EXPECT_TRUE(inUse(units.repository, "unit-set"));
    // Checked before the one removal that succeeds, to show that the three refusals queued
    // nothing.
    EXPECT_EQ(units.queued(), QStringList());
    EXPECT_FALSE(inUse(units.repository, "unit-pak"));
    EXPECT_EQ(units.queued(), QStringList{"Units delete unit-pak"});
}

TEST(UnitRepositoryTest, UpdateKeepsSortAndDefaultAndSendsNameAndSymbolOnly)
{
    Units units;
    // The update is called with the cloud id; the mapping leads it to the local row, and the queue
    // entry carries the local id.
    units.recorder->store.putMapping("Units", "unit-dus", "cloud-dus");
    units.repository.update("cloud-dus", " Kardus ", " krd ");
    EXPECT_EQ(units.rows("measurement_units").filter("unit-dus").first(),
              "unit-dus|Kardus|krd|2|1|0");
    ASSERT_EQ(units.queued(), QStringList{"Units update unit-dus"});
    EXPECT_EQ(units.recorder->writes().first().payload,
              Json::parse(R"({"name":"Kardus","symbol":"krd"})"));
}

TEST(UnitRepositoryTest, ConversionsAndOptionsOfCloudIds)
{
    Units units;
    units.product("p1", "Kopi");
    units.item("k1", "p1");
    units.conversion("c1", "p1", "unit-dus", 24);
    units.recorder->store.putMapping("Products", "p1", "cloud-p1");
    units.recorder->store.putMapping("Items", "k1", "cloud-k1");

    EXPECT_EQ(units.repository.conversionsOf("cloud-p1"),
              (QList<UnitConversionInput>{{"c1", "unit-dus", 24}}));
    // The product's own unit comes first with factor 1 and the base flag set, then the conversion,
    // where one dus holds 24 pcs.
    EXPECT_EQ(units.repository.optionsForItem("cloud-k1"),
              (QList<UnitOption>{{"unit-pcs", "Pcs", QStringLiteral("pcs"), 1, true},
                                 {"unit-dus", "Dus", QStringLiteral("dus"), 24, false}}));
}

} // namespace

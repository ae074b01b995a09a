/*
 * Runs ensureSeeded() on fresh test databases and checks which default accounts, payment methods,
 * settings and units it leaves behind, and how it treats products without a unit. Tests prepare
 * rows, seed, then read back through the same connection. Whole-table text dumps are compared
 * where edits must survive, so a change in any column shows. The cases cover a first run, a
 * repeated run, user edits, blank product units, a clash with an existing unit and a run that
 * fails halfway.
 */
#include "data/local/seed_service.h"

#include "data/local/daos/setting_dao.h"
#include "data/local/daos/unit_dao.h"
#include "data/local/database_connection.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// Every row of the seeded tables and of products, as text, in key order.
QStringList snapshot(TestDatabase &db)
{
    QStringList out;
    // The query order fixes the order of the blocks in the result. Expected lists rely on it:
    // accounts come first, so an account's place among the ids is also its index in the whole
    // list.
    for (const char *sql :
         {"SELECT * FROM accounts ORDER BY id",
          "SELECT * FROM setting_payment_methods ORDER BY name",
          "SELECT * FROM setting_general ORDER BY name",
          "SELECT * FROM measurement_units ORDER BY id", "SELECT * FROM products ORDER BY id"}) {
        for (const ResultRow &row : db.connection().select(QString::fromLatin1(sql))) {
            QStringList cells;
            // NULL is spelled out so that a cleared value and an empty string give different
            // cells.
            for (int i = 0; i < row.size(); ++i)
                cells << (row.at(i).isNull() ? QStringLiteral("NULL") : row.at(i).toText());
            out << cells.join(QLatin1Char('|'));
        }
    }
    return out;
}

qint64 totalChanges(TestDatabase &db)
{
    // SQLite counts inserted, updated and deleted rows since the connection was opened. An update
    // that writes back the same values still raises it, which a comparison of snapshots would not
    // reveal.
    return db.connection().scalar(QStringLiteral("SELECT total_changes()")).toInt();
}

qint64 count(TestDatabase &db, const char *table)
{
    // A table name cannot be bound as a parameter, so it is joined into the SQL; callers pass
    // fixed literals.
    return db.connection()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table))
        .toInt();
}

void addProduct(TestDatabase &db, const char *id, const SqlValue &unit)
{
    // The id doubles as the name, so a case needs just one string.
    db.connection().execute(
        QStringLiteral("INSERT INTO products (id, name, unit) VALUES (?, ?, ?)"), {id, id, unit});
}

} // namespace

TEST(SeedServiceTest, AnEmptyDatabaseGetsTheDefaultRows)
{
    TestDatabase db;
    SeedService(db).ensureSeeded();

    // The fifth cell of a payment method is an account id: cash points at Kas, the other four at
    // Bank BCA. Units are sorted by id here, so their fourth cell, 1 to 10, appears out of order.
    EXPECT_EQ(snapshot(db),
              (QStringList{
                  "4n6bfcrgnca0vnhbyztn54y85vl67wi5|Asset|Cash|Kas|Kas|0",
                  "iyv6onxk4xs4bfvwzw01771dqkvn0bxm|Asset|Bank|Bank BCA|Bank BCA|0",
                  "ns9wyi2f0pr85x31rn1iqb08qigkmcwj|Asset|Bank|Bank BRI|Bank BRI|0",
                  "cash|Tunai|cash|Active|4n6bfcrgnca0vnhbyztn54y85vl67wi5|0",
                  "credit|Kartu Kredit|cashless|Active|iyv6onxk4xs4bfvwzw01771dqkvn0bxm|0",
                  "debit|Kartu Debit|cashless|Active|iyv6onxk4xs4bfvwzw01771dqkvn0bxm|0",
                  "qris|QRIS|cashless|Active|iyv6onxk4xs4bfvwzw01771dqkvn0bxm|0",
                  "transfer|Transfer|cashless|Active|iyv6onxk4xs4bfvwzw01771dqkvn0bxm|0",
                  "receipt_footer|Terima kasih telah berbelanja",
                  "receipt_header|Ini adalah bukti nota Anda",
                  "unit-dus|Dus|dus|2|1|0",
                  "unit-gram|Gram|g|6|1|0",
                  "unit-kilogram|Kilogram|kg|7|1|0",
                  "unit-liter|Liter|l|9|1|0",
                  "unit-lusin|Lusin|lsn|4|1|0",
                  "unit-meter|Meter|m|10|1|0",
                  "unit-mililiter|Mililiter|ml|8|1|0",
                  "unit-pak|Pak|pak|3|1|0",
                  "unit-pcs|Pcs|pcs|1|1|0",
                  "unit-set|Set|set|5|1|0",
              }));
    // The seed lists that a new cloud branch reuses agree with what was written.
    EXPECT_EQ(defaultAccountSeeds().size(), 3);
    EXPECT_EQ(defaultPaymentMethodSeeds().size(), 5);
    EXPECT_EQ(defaultUnitSeeds().size(), 10);
    // By id unit-dus would come first, so this shows that all() lists units in another order, with
    // unit-pcs at the head.
    EXPECT_EQ(UnitDao(db).all().first().id, QStringLiteral("unit-pcs"));
}

TEST(SeedServiceTest, ASecondRunWritesNothing)
{
    TestDatabase db;
    SeedService seed(db);
    seed.ensureSeeded();
    const QStringList first = snapshot(db);
    // Taken after the first run, so only writes of the second run can move the total. The
    // snapshots are plain selects and do not affect it.
    const qint64 changes = totalChanges(db);
    seed.ensureSeeded();
    EXPECT_EQ(totalChanges(db), changes);
    EXPECT_EQ(snapshot(db), first);
}

TEST(SeedServiceTest, TheUsersEditsAndDeletionsOfDefaultsStay)
{
    TestDatabase db;
    SeedService seed(db);
    seed.ensureSeeded();
    SettingDao settings(db);
    UnitDao units(db);
    settings.setValue(QStringLiteral("receipt_header"), QStringLiteral("Toko Budi"));
    // The footer is cleared, not removed. Seeding must not take a setting without a value for a
    // missing one, or the default text would return.
    settings.setValue(QStringLiteral("receipt_footer"), std::nullopt);
    settings.updatePaymentMethod(QStringLiteral("qris"), {.status = "Inactive"});
    settings.updatePaymentMethod(QStringLiteral("debit"), {.isDeleted = true});
    settings.updatePaymentMethod(QStringLiteral("cash"), {.label = "Uang Tunai"});
    units.softDelete(QStringLiteral("unit-meter"));
    units.upsert({.id = "unit-dus", .name = "Karton"});
    // Sets only the flag, so the row still exists and keeps its id; the seed must leave it
    // flagged.
    db.connection().execute(QStringLiteral("UPDATE accounts SET is_deleted = 1 WHERE name = ?"),
                            {"Bank BRI"});
    // The one real row deletion among these edits, and so the one default that seeding restores.
    db.connection().execute(QStringLiteral("DELETE FROM accounts WHERE name = ?"), {"Bank BCA"});
    const QStringList edited = snapshot(db);

    seed.ensureSeeded();
    // Bank BCA returns between the ids starting with 4n6 and ns9, hence index 1 of the snapshot.
    QStringList expected = edited;
    // Only a row that no longer exists at all comes back.
    expected.insert(
        1, QStringLiteral("iyv6onxk4xs4bfvwzw01771dqkvn0bxm|Asset|Bank|Bank BCA|Bank BCA|0"));
    EXPECT_EQ(snapshot(db), expected);
    EXPECT_EQ(settings.getValue(QStringLiteral("receipt_footer")), std::nullopt);
}

TEST(SeedServiceTest, ProductsWithoutAUnitGetPcs)
{
    TestDatabase db;
    const struct
    {
        const char *id;
        SqlValue unit;
        // The unit expected after seeding. NULL, empty and spaces-only values become unit-pcs;
        // other text stays, even unit-gone, which matches no unit row.
        const char *after;
    } cases[] = {
        {"null", SqlValue(), "unit-pcs"},
        {"empty", "", "unit-pcs"},
        {"spaces", "   ", "unit-pcs"},
        {"kept", "unit-dus", "unit-dus"},
        {"missing unit", "unit-gone", "unit-gone"},
    };
    for (const auto &c : cases)
        addProduct(db, c.id, c.unit);
    // The products must be in place before this call, since the repair happens during the run.
    SeedService(db).ensureSeeded();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(db.connection()
                      .scalar(QStringLiteral("SELECT unit FROM products WHERE id = ?"), {c.id})
                      .toText(),
                  QString::fromLatin1(c.after));
    }
}

TEST(SeedServiceTest, ALiveUnitNamedPcsKeepsTheDefaultOutButProductsAreStillRepaired)
{
    TestDatabase db;
    // The name differs from the default Pcs only in case, and the id is different, so the clash is
    // found by name without regard to case.
    UnitDao(db).upsert({.id = "my-pcs", .name = "PCS"});
    addProduct(db, "p", SqlValue());
    SeedService(db).ensureSeeded();
    // Nine defaults plus my-pcs.
    EXPECT_EQ(count(db, "measurement_units"), 10);
    EXPECT_EQ(db.connection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM measurement_units "
                                         "WHERE id = 'unit-pcs'"))
                  .toInt(),
              0);
    // The repair writes the fixed id unit-pcs even though no unit row has it here; it does not
    // switch to my-pcs.
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT unit FROM products")).toText(),
              QStringLiteral("unit-pcs"));
}

TEST(SeedServiceTest, AFailingRepairRollsBackTheWholeRun)
{
    TestDatabase db;
    // Without a product lacking a unit the repair would have nothing to update and the trigger
    // would not fire.
    addProduct(db, "p", SqlValue());
    db.connection().executeScript(
        QStringLiteral("CREATE TRIGGER refuse_unit BEFORE UPDATE OF unit ON products "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    EXPECT_THROW(SeedService(db).ensureSeeded(), DatabaseException);
    // These tables start empty, so a zero count means that no default row outlived the failure.
    for (const char *table :
         {"accounts", "setting_payment_methods", "setting_general", "measurement_units"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(db, table), 0);
    }
    // A transaction left open would swallow later writes on this connection.
    EXPECT_FALSE(db.connection().inTransaction());
}

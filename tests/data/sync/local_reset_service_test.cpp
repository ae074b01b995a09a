/*
 * Checks the two ways of emptying a device: wipeAll(), which covers the main and the sync
 * database, and clearAllData(), which touches only the main one and ends with default rows.
 * Fixture builds both databases in memory, puts a row in each table and offers two views of the
 * result: counts per table and the full contents as text. The tests cover the refusal while a
 * loyalty payment is unsettled, the exact rows left afterwards, and a second run after a failure
 * between the two databases.
 */
#include "data/sync/local_reset_service.h"

#include "data/local/demo_service.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/local/schema_registry.h"
#include "data/local/seed_service.h"
#include "data/sync/sync_store.h"
#include "support/test_database.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Written out by hand, unlike the main tables, which come from the schema registry. A sync table
// missing here is invisible to counts() and contents().
const QStringList kSyncTables{"sync_outbox", "sync_state", "id_map", "migration_state",
                              "branch_item_prices"};

// One fixed value per column type, with integers and booleans sharing the final 1. Repeating
// values is harmless because each table gets a single row.
SqlValue sampleOf(const ColumnInfo &column)
{
    switch (column.type) {
    case ColumnType::Text:
        return QStringLiteral("x");
    case ColumnType::Real:
        return 1.5;
    case ColumnType::Int:
    case ColumnType::Bool:
        break;
    }
    return 1;
}

struct Fixture
{
    Fixture()
        : sync(std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")))
        , store(sync)
        , seed(main)
    {}

    // One row in every table of both databases; the loyalty checkout in the given state.
    void fill(const char *checkoutState, bool committed)
    {
        for (const TableInfo &table : Schema::tables()) {
            // Its row is inserted separately below, since the state and the commit flag decide
            // whether a wipe may run.
            if (qstrcmp(table.name, "loyalty_checkouts") == 0)
                continue;
            QStringList names;
            SqlArgs values;
            for (const ColumnInfo &column : table.columns) {
                // Optional columns are left to their default or NULL. Every table needs at least
                // one required column, because an empty column list is not valid in SQLite.
                if (!column.isRequired())
                    continue;
                names << QString::fromLatin1(column.name);
                values << sampleOf(column);
            }
            // The placeholder list is as long as the name list: three required columns give "?, ?,
            // ?".
            main.connection().execute(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(QString::fromLatin1(table.name), names.join(QStringLiteral(", ")),
                         QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                values);
        }
        // The id "req-1" is fixed because the refusal text quotes it.
        main.connection().execute(
            QStringLiteral("INSERT INTO loyalty_checkouts (id, subscription, actor, branch, "
                           "order_id, action, request, local_committed, state, created_at) "
                           "VALUES ('req-1', 't', 'u', 'b', 'o-1', 'checkout', '{}', ?, ?, 1)"),
            {committed, checkoutState});

        store.enqueue("e1", "Orders", "create", "o1", "{}", std::nullopt, 1);
        store.putMapping("Orders", "o1", "c1");
        store.setWatermark("Orders", "2024-01-01T00:00:00.000Z");
        store.setMigrationState("pro_migration");
        sync.connection().execute(QStringLiteral(
            "INSERT INTO branch_item_prices (id, branch, item) VALUES ('bp', 'b1', 'i1')"));
    }

    // Table -> row count, both databases.
    QMap<QString, qint64> counts()
    {
        // Sync tables get a "sync." prefix, as in "sync.id_map", so that the two databases can't
        // overwrite each other's entries.
        QMap<QString, qint64> out;
        for (const TableInfo &table : Schema::tables()) {
            const QString name = QString::fromLatin1(table.name);
            out.insert(name, main.connection()
                                 .scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name))
                                 .toInt());
        }
        for (const QString &name : kSyncTables) {
            out.insert(QStringLiteral("sync.") + name,
                       sync.connection()
                           .scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name))
                           .toInt());
        }
        return out;
    }

    // Every row of both databases as text.
    QStringList contents()
    {
        QStringList out;
        // Each row becomes one line led by its table name. Ordering by rowid makes two dumps of
        // unchanged data compare equal.
        auto dump = [&out](DatabaseConnection &db, const QString &table) {
            for (const ResultRow &row :
                 db.select(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table))) {
                QStringList cells{table};
                for (int i = 0; i < row.size(); ++i)
                    cells << row.at(i).toText();
                out << cells.join(QLatin1Char('|'));
            }
        };
        for (const TableInfo &table : Schema::tables())
            dump(main.connection(), QString::fromLatin1(table.name));
        for (const QString &name : kSyncTables)
            dump(sync.connection(), name);
        return out;
    }

    // Both wipes have the same shape, so a test table can hold them as member pointers and call
    // either on a fixture.
    void wipeAll() { LocalResetService(main, store).wipeAll(); }
    void clearAllData() { DemoService(main, seed).clearAllData(); }

    // The order of these members matters: store is built on sync and seed on main, so both
    // databases must be declared first.
    TestDatabase main;
    SyncDatabase sync;
    SyncStore store;
    SeedService seed;
};

} // namespace

// Three states block a wipe: pending, committed but not yet finished, and failed when the sale was
// already committed locally.
TEST(LocalResetServiceTest, AnUnsettledLoyaltyCheckoutStopsEveryWipeBeforeAnyChange)
{
    const struct
    {
        const char *name;
        const char *state;
        bool committed;
        std::function<void(Fixture &)> wipe;
    } cases[] = {
        {"wipeAll, pending", "pending", false, &Fixture::wipeAll},
        {"wipeAll, failed after a local commit", "failed", true, &Fixture::wipeAll},
        {"wipeAll, committed", "committed", true, &Fixture::wipeAll},
        {"clearAllData, pending", "pending", false, &Fixture::clearAllData},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.fill(c.state, c.committed);
        // Full contents are compared, not counts, because a changed value would leave the counts
        // as they were.
        const QStringList before = f.contents();
        try {
            c.wipe(f);
            ADD_FAILURE() << "the wipe should refuse";
        } catch (const LoyaltyPendingException &error) {
            EXPECT_EQ(error.userText(),
                      QStringLiteral("Hasil pembayaran belum pasti. Pulihkan transaksi req-1 "
                                     "sebelum membuat pembayaran baru."));
        }
        EXPECT_EQ(f.contents(), before);
    }
}

TEST(LocalResetServiceTest, WipeAllEmptiesBusinessDataAndSyncBookkeeping)
{
    Fixture f;
    // A failed request that never committed locally settles nothing and goes with the rest.
    f.fill("failed", false);
    f.wipeAll();

    // Starts from zero for every table and then names the exceptions, so a newly added table is
    // expected to be emptied without touching this test.
    QMap<QString, qint64> expected;
    for (const TableInfo &table : Schema::tables())
        expected.insert(QString::fromLatin1(table.name), 0);
    expected["help_categories"] = 1;
    expected["help_articles"] = 1;
    expected["upkeep_done"] = 1; // with the ledger and its keys gone, no key is owed
    for (const QString &name : kSyncTables)
        expected.insert(QStringLiteral("sync.") + name, 0);
    // The only sync table whose row outlives the wipe.
    expected["sync.branch_item_prices"] = 1;
    EXPECT_EQ(f.counts(), expected);

    // Again on the empty database: nothing left to do, no error.
    const QStringList after = f.contents();
    f.wipeAll();
    EXPECT_EQ(f.contents(), after);
}

TEST(LocalResetServiceTest, ASyncFailureAfterTheMainWipeIsFinishedByTheNextRun)
{
    Fixture f;
    f.fill("done", true);
    // A temporary trigger belongs to this one connection, which is also the one the wipe deletes
    // through. It makes the delete from id_map fail partway through the sync side.
    f.sync.connection().execute(QStringLiteral(
        "CREATE TEMP TRIGGER keep_map BEFORE DELETE ON id_map BEGIN SELECT RAISE(ABORT, "
        "'refused'); END"));
    EXPECT_THROW(f.wipeAll(), DatabaseException);
    // The main wipe has already taken effect, since the failure in the second database doesn't
    // undo the first. Looking up an unknown key gives 0, so the names used below must match those
    // from counts() exactly.
    QMap<QString, qint64> counts = f.counts();
    EXPECT_EQ(counts["orders"], 0);
    EXPECT_EQ(counts["sync.sync_outbox"], 1); // the sync side rolled back whole
    EXPECT_EQ(counts["sync.id_map"], 1);

    f.sync.connection().execute(QStringLiteral("DROP TRIGGER keep_map"));
    // The main database is empty by now, and the run still has to go on to the sync side.
    f.wipeAll();
    counts = f.counts();
    EXPECT_EQ(counts["sync.sync_outbox"], 0);
    EXPECT_EQ(counts["sync.id_map"], 0);
}

TEST(LocalResetServiceTest, ClearAllDataKeepsJobStagesAndEndsWithTheDefaults)
{
    Fixture f;
    f.fill("done", true);
    const QMap<QString, qint64> before = f.counts();
    f.clearAllData();

    QMap<QString, qint64> expected;
    for (const TableInfo &table : Schema::tables())
        expected.insert(QString::fromLatin1(table.name), 0);
    // The stage row put in by fill() is kept.
    expected["job_statuses"] = 1;
    expected["help_categories"] = 1;
    expected["help_articles"] = 1;
    // Sizes of the default sets written after the wipe; a change to those defaults has to be
    // repeated here.
    expected["accounts"] = 3;
    expected["setting_payment_methods"] = 5;
    expected["setting_general"] = 2;
    expected["measurement_units"] = 10;
    expected["upkeep_done"] = 1;
    for (const QString &name : kSyncTables) { // the sync database is not this wipe's
        const QString key = QStringLiteral("sync.") + name;
        expected.insert(key, before.value(key));
    }
    EXPECT_EQ(f.counts(), expected);
}

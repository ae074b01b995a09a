/*
 * Fills a test database, runs seven wipes one after another and checks two things for each: the
 * listed tables are empty, and a change listener on the connection heard them named. Data moves
 * from fill() into the tables, then through reportedBy(), which brackets the wipe with a listener
 * and hands back the names it collected. Main tables and sync bookkeeping sit behind two
 * connections, so a case also says which one to listen on. The cases share one fixture, hence the
 * refill before every wipe.
 */
#include "data/local/daos/help_dao.h"
#include "data/local/demo_service.h"
#include "data/sync/local_reset_service.h"
#include "data/local/schema_registry.h"
#include "data/local/seed_service.h"
#include "data/sync/mirror_engine.h"
#include "support/fake_mirror_source.h"
#include "support/sync_testbed.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Everything that empties a whole table, run over a database that holds a row in each table it
// empties: the readers of those tables (they listen to the commits of the connection) must hear
// of it, or a list keeps showing rows that are gone.
class TableWipesTest : public ::testing::Test, protected SyncTestbed
{
protected:
    // A row in every table a wipe empties; the sent outbox entry is one a re-sync may drop.
    void fill()
    {
        // fill() runs again before each case, and a case empties only some of these tables. OR
        // IGNORE lets the rows with fixed ids that survived the last wipe stay without an error.
        DatabaseConnection &db = mainDb.connection();
        for (const char *sql :
             {"INSERT OR IGNORE INTO customers (id, name) VALUES ('c1', 'Ani')",
              "INSERT OR IGNORE INTO loyalty_programs (id, subscription, version, payload) "
              "VALUES ('p1', 't1', 1, '{}')",
              "INSERT OR IGNORE INTO help_categories (slug, title) VALUES ('a', 'A')",
              "INSERT OR IGNORE INTO help_articles (slug, category, title) VALUES ('b', 'a', 'B')",
              "INSERT INTO stock_balances (item, branch, qty, live_rows) VALUES ('x', NULL, 5, 1)"})
            db.execute(QString::fromLatin1(sql));
        // The counter gives e1, e2 and so on, because entries from earlier calls may still be in
        // the outbox when the next one is queued.
        const QString entry = QStringLiteral("e") + QString::number(++m_entries);
        store.enqueue(entry, QStringLiteral("Customers"), QStringLiteral("create"),
                      QStringLiteral("c1"), QStringLiteral("{}"), std::nullopt, 1);
        store.markDone(entry);
        // Gives the last case an id_map row to clear.
        store.putMapping(QStringLiteral("Customers"), QStringLiteral("c1"), QStringLiteral("9"));
    }

    // The tables of `connection` whose commits were reported while `wipe` ran.
    static QSet<QString> reportedBy(DatabaseConnection &connection,
                                    const std::function<void()> &wipe)
    {
        // One wipe may commit more than once, so the names are united over all the calls instead
        // of keeping the last set.
        QSet<QString> reported;
        const int id = connection.addChangeListener(
            [&reported](const QSet<QString> &tables) { reported.unite(tables); });
        wipe();
        // The listener holds a reference to the local set, so it has to be gone before that set
        // is.
        connection.removeChangeListener(id);
        return reported;
    }

    // Pairs each real source with a fake of the same collection and references but hands it no
    // rows, so the re-sync has nothing to put back and its tables can be checked for a count of
    // zero.
    SyncSources emptyCloud()
    {
        SyncSources list;
        for (const std::shared_ptr<RemoteCollectionSource> &real : sources())
            list.append(
                std::make_shared<FakeMirrorSource>(client, real->collection(), real->fkRefs()));
        return list;
    }

    int m_entries = 0;
};

} // namespace

TEST_F(TableWipesTest, EveryWipeTellsTheReadersOfTheTablesItEmptied)
{
    SeedService seed(mainDb);
    DemoService demo(mainDb, seed);
    LocalResetService reset(mainDb, store);
    HelpDao help(mainDb);
    MirrorEngine mirror(emptyCloud(), mainDb, store, QStringLiteral("t1"), {});
    DatabaseConnection &main = mainDb.connection();
    DatabaseConnection &sync = syncDb.connection();

    const struct
    {
        const char *name;
        // Both the listener and the row count use this connection, so it must be the one that owns
        // the tables in `emptied`.
        DatabaseConnection &connection;
        std::function<void()> wipe;
        // Tables that must be reported and empty. A wipe may report others too, since the check
        // asks only whether these are contained.
        QStringList emptied;
    } cases[] = {
        {"re-sync from the cloud",
         main,
         [&] { mirror.fullMirrorResync(); },
         {"customers", "loyalty_programs"}},
        {"demo reset", main, [&] { demo.clearAllData(); }, {"customers", "loyalty_programs"}},
        {"local reset", main, [&] { reset.wipeAll(); }, {"customers", "loyalty_programs"}},
        {"help content replaced",
         main,
         [&] { help.replaceAll({}, {}); },
         {"help_categories", "help_articles"}},
        {"stock totals rebuilt",
         main,
         [&] { main.executeScript(Schema::stockBalancesRefillSql()); },
         {"stock_balances"}},
        {"sync bookkeeping cleared", sync, [&] { store.clearAllSyncData(); }, {"sync_outbox"}},
        {"sync bookkeeping cleared, kept writes",
         sync,
         [&] { store.clearAllSyncData(QStringList{}); },
         {"id_map"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without fresh rows, a case such as the demo reset would start on tables the re-sync had
        // already emptied, and its zero count would prove nothing.
        fill();
        const QSet<QString> reported = reportedBy(c.connection, c.wipe);
        for (const QString &table : c.emptied) {
            EXPECT_TRUE(reported.contains(table)) << table.toStdString();
            // A table name cannot be bound as an SQL parameter, so it is joined into the text; the
            // names come from the fixed lists above.
            EXPECT_EQ(c.connection.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(),
                      0)
                << table.toStdString();
        }
    }
}

#include "data/sync/sync_database.h"

#include "foundation/utils/json.h"
#include "data/sync/sync_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace {

// The order counts, because tablesOf lists tables as they were created and the tests compare whole
// lists. branch_item_prices therefore has to be created before id_map_merged in a new file and in
// an upgraded one alike.
const QStringList kTables{QStringLiteral("sync_outbox"),
                          QStringLiteral("sync_state"),
                          QStringLiteral("id_map"),
                          QStringLiteral("migration_state"),
                          QStringLiteral("branch_item_prices"),
                          QStringLiteral("id_map_merged"),
                          QStringLiteral("order_numbers_owed")};

// The sync database as version 1 wrote it: no branch prices, no next_attempt_at.
const char kVersion1[] =
    "CREATE TABLE sync_outbox (id TEXT NOT NULL, collection TEXT NOT NULL, op TEXT NOT NULL, "
    "local_pk TEXT NOT NULL, payload TEXT NOT NULL, branch TEXT NULL, "
    "created_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, last_error TEXT NULL, "
    "status TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY (id));"
    "CREATE TABLE sync_state (collection TEXT NOT NULL, last_pulled_at TEXT NULL, "
    "PRIMARY KEY (collection));"
    "CREATE TABLE id_map (collection TEXT NOT NULL, local_id TEXT NOT NULL, cloud_id TEXT NOT "
    "NULL, PRIMARY KEY (collection, local_id));"
    "CREATE TABLE migration_state (key TEXT NOT NULL, value TEXT NULL, PRIMARY KEY (key));"
    "INSERT INTO sync_outbox (id, collection, op, local_pk, payload, created_at, attempts, "
    "status) VALUES ('p', 'Orders', 'create', 'o1', '{}', 10, 4, 'pending'), "
    "('d', 'Orders', 'update', 'o1', '{}', 11, 5, 'done'), "
    "('x', 'Stocks', 'create', '7', '{}', 12, 8, 'dead');";

// Added to the version 1 script to make a version 2 file, which still lacks next_attempt_at.
const char kBranchPrices[] =
    "CREATE TABLE branch_item_prices (id TEXT NOT NULL, branch TEXT NOT NULL, item TEXT NOT NULL, "
    "price INTEGER NULL, cost REAL NULL, is_deleted INTEGER NOT NULL DEFAULT 0 CHECK "
    "(is_deleted IN (0, 1)), updated_at INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (id), "
    "UNIQUE (branch, item));";

// Uses the file name SyncDatabase itself uses, so that a prepared file is the one it opens.
QString pathIn(const QTemporaryDir &dir)
{
    return dir.filePath(QString::fromLatin1(SyncDatabaseFile::fileName));
}

void writeFile(const QString &path, const QString &script, int version)
{
    DatabaseConnection raw(path);
    raw.executeScript(script);
    raw.execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

QStringList tablesOf(DatabaseConnection &db)
{
    QStringList names;
    for (const ResultRow &row : db.select(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid")))
        names << row.at(0).toText();
    return names;
}

QStringList columnsOf(DatabaseConnection &db, const QString &table)
{
    QStringList names;
    // table_info gives the columns in table order, and no rows for a table that doesn't exist, so
    // the list is then empty.
    for (const ResultRow &row : db.select(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names << row.value(QStringLiteral("name")).toText();
    return names;
}

// Looks at the index's name and table only; which columns it covers is not checked.
bool hasCloudIndex(DatabaseConnection &db)
{
    return !db.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND "
                                     "name = 'id_map_collection_cloud' AND tbl_name = 'id_map'"))
                .isEmpty();
}

qint64 versionOf(DatabaseConnection &db)
{
    return db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

// id -> (attempts, next_attempt_at, status)
QStringList outboxState(DatabaseConnection &db)
{
    // The query names next_attempt_at, so it fails on an old file until SyncDatabase has opened it
    // and added the column.
    QStringList rows;
    for (const ResultRow &row : db.select(QStringLiteral(
             "SELECT id, attempts, next_attempt_at, status FROM sync_outbox ORDER BY id")))
        rows << QStringLiteral("%1:%2:%3:%4")
                    .arg(row.at(0).toText(), row.at(1).toText(), row.at(2).toText(),
                         row.at(3).toText());
    return rows;
}

// Includes the SQL text of each object, so a changed column shows up as well as an added or
// dropped table.
QStringList schemaOf(DatabaseConnection &db)
{
    QStringList objects;
    for (const ResultRow &row :
         db.select(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY rowid")))
        objects << row.at(0).toText() + row.at(1).toText() + row.at(2).toText();
    return objects;
}

} // namespace

TEST(SyncDatabaseTest, FreshFileBesideTheMainDatabaseHasTheWholeSchema)
{
    QTemporaryDir dir;
    // Neither level of this path exists yet, so the open has to create both folders.
    const QString folder = dir.filePath(QStringLiteral("support/nested"));
    SyncDatabase db(folder);
    EXPECT_FALSE(QFileInfo::exists(folder)); // nothing happens before the first statement

    DatabaseConnection &c = db.connection();
    EXPECT_EQ(versionOf(c), 3);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("brindo_sync.db"))));
    EXPECT_EQ(tablesOf(c), kTables);
    EXPECT_EQ(columnsOf(c, QStringLiteral("sync_outbox")),
              (QStringList{"id", "collection", "op", "local_pk", "payload", "branch", "created_at",
                           "attempts", "next_attempt_at", "last_error", "status", "checkout_id"}));
    EXPECT_EQ(columnsOf(c, QStringLiteral("branch_item_prices")),
              (QStringList{"id", "branch", "item", "price", "cost", "is_deleted", "updated_at"}));
    EXPECT_TRUE(hasCloudIndex(c));

    // Defaults of the insert forms.
    SyncStore store(db);
    store.enqueue(QStringLiteral("e1"), QStringLiteral("Orders"), QStringLiteral("create"),
                  QStringLiteral("o1"), QStringLiteral("{}"), std::nullopt, 100);
    // value(0) gives a default entry when the list is empty, so a lost entry fails the comparison
    // below instead of reading past the end.
    const SyncOutboxData entry = store.pending(100).value(0);
    EXPECT_EQ(entry, (SyncOutboxData{"e1", "Orders", "create", "o1", "{}", std::nullopt, 100, 0, 0,
                                     std::nullopt, "pending", std::nullopt}));
    // Compares the exact text, which fixes the order of the keys and shows empty fields written as
    // null. The payload stays a string and is not nested as an object.
    EXPECT_EQ(entry.toJson().dump(),
              R"({"id":"e1","collection":"Orders","op":"create","localPk":"o1","payload":"{}",)"
              R"("branch":null,"createdAt":100,"attempts":0,"nextAttemptAt":0,"lastError":null,)"
              R"("status":"pending","checkoutId":null})");
    // Names only the columns that have no default and can't be null; the others must come back as
    // null, false and 0.
    c.execute(QStringLiteral("INSERT INTO branch_item_prices (id, branch, item) VALUES (?, ?, ?)"),
              {"bp1", "b1", "i1"});
    const QList<ResultRow> prices = c.select(QStringLiteral("SELECT * FROM branch_item_prices"));
    ASSERT_EQ(prices.size(), 1);
    EXPECT_EQ(BranchItemPrice::fromRow(prices.first()),
              (BranchItemPrice{"bp1", "b1", "i1", std::nullopt, std::nullopt, false, 0}));
    // One row per branch and item.
    EXPECT_THROW(c.execute(QStringLiteral("INSERT INTO branch_item_prices (id, branch, item) "
                                          "VALUES ('bp2', 'b1', 'i1')")),
                 DatabaseException);
    // One-to-one cloud ids are the writer's rule, not the table's.
    c.execute(QStringLiteral("INSERT INTO id_map VALUES ('Orders', 'l1', 'x'), "
                             "('Orders', 'l2', 'x')"));

    const QStringList firstOpen = schemaOf(c);
    // Opening the finished file a second time repeats the open step, which must change nothing:
    // same objects, same SQL, same order.
    db.close();
    SyncDatabase again(folder);
    EXPECT_EQ(schemaOf(again.connection()), firstOpen);
    EXPECT_EQ(versionOf(again.connection()), 3);
}

TEST(SyncDatabaseTest, OlderFilesUpgradeAndOnlyPendingEntriesStartOver)
{
    const struct
    {
        const char *name;
        int version;
        bool withBranchPrices;
    } cases[] = {{"version 1", 1, false}, {"version 2", 2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // Both cases start from the version 1 tables and their three outbox entries; version 2
        // adds the price table with one row in it.
        QString script = QString::fromLatin1(kVersion1);
        if (c.withBranchPrices)
            script += QString::fromLatin1(kBranchPrices)
                      + QStringLiteral("INSERT INTO branch_item_prices (id, branch, item, price) "
                                       "VALUES ('bp', 'b1', 'i1', 5000);");
        writeFile(pathIn(dir), script, c.version);

        SyncDatabase db(dir.path());
        DatabaseConnection &conn = db.connection();
        EXPECT_EQ(versionOf(conn), 3);
        EXPECT_EQ(tablesOf(conn), kTables);
        EXPECT_TRUE(columnsOf(conn, QStringLiteral("sync_outbox")).contains("next_attempt_at"));
        // The entries of a sale queued together say which sale they belong to.
        EXPECT_TRUE(columnsOf(conn, QStringLiteral("sync_outbox")).contains("checkout_id"));
        EXPECT_TRUE(hasCloudIndex(conn));
        // The pending entry p goes from 4 attempts to 0 and can be tried afresh. The done entry d
        // keeps its 5 and the dead entry x its 8.
        EXPECT_EQ(outboxState(conn), (QStringList{"d:5:0:done", "p:0:0:pending", "x:8:0:dead"}));
        // The version 2 price row survives the upgrade, while a version 1 file gets an empty
        // table.
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM branch_item_prices")).toInt(),
                  c.withBranchPrices ? 1 : 0);
    }
}

TEST(SyncDatabaseTest, EveryOpenRepairsAMissingColumnOrIndexWithoutUpgrading)
{
    const struct
    {
        const char *name;
        int version;
    } cases[] = {{"version 3 lacking both", 3}, {"a newer version", 7}};
    // Version 3 is the current one and 7 lies above it, so neither file is upgraded, yet both have
    // the old tables and need the repair.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // No branch prices either: only the open step may run, and it does not create them.
        writeFile(pathIn(dir), QString::fromLatin1(kVersion1), c.version);

        SyncDatabase db(dir.path());
        DatabaseConnection &conn = db.connection();
        // The newer number must stay as it is: writing 3 over 7 would make the file look older
        // than it is.
        EXPECT_EQ(versionOf(conn), c.version);
        EXPECT_TRUE(hasCloudIndex(conn));
        EXPECT_TRUE(columnsOf(conn, QStringLiteral("sync_outbox")).contains("next_attempt_at"));
        // The entries of a sale queued together say which sale they belong to.
        EXPECT_TRUE(columnsOf(conn, QStringLiteral("sync_outbox")).contains("checkout_id"));
        EXPECT_FALSE(tablesOf(conn).contains(QStringLiteral("branch_item_prices")));
        EXPECT_TRUE(tablesOf(conn).contains(QStringLiteral("id_map_merged")));
        // No upgrade ran: the pending entry keeps its attempts.
        EXPECT_EQ(outboxState(conn), (QStringList{"d:5:0:done", "p:4:0:pending", "x:8:0:dead"}));
    }
}

TEST(SyncDatabaseTest, AFileWithoutAnOutboxIsLeftAlone)
{
    QTemporaryDir dir;
    // The version is current, so only the open step could act. Without sync_outbox it adds
    // nothing, not even id_map_merged.
    writeFile(pathIn(dir), QStringLiteral("CREATE TABLE other (a TEXT);"), 3);
    SyncDatabase db(dir.path());
    EXPECT_EQ(tablesOf(db.connection()), QStringList{QStringLiteral("other")});
    EXPECT_FALSE(hasCloudIndex(db.connection()));
}

TEST(SyncDatabaseTest, AFailedUpgradeLeavesTheVersionForTheNextOpen)
{
    QTemporaryDir dir;
    // A version-1 file whose outbox is missing: the upgrade cannot add the column.
    writeFile(pathIn(dir), QStringLiteral("CREATE TABLE id_map (a TEXT);"), 1);
    {
        SyncDatabase db(dir.path());
        // The failure comes out at the first use of the connection, not from the constructor. The
        // block then ends the SyncDatabase before the file is read again.
        EXPECT_THROW((void)db.connection().scalar(QStringLiteral("SELECT 1")), DatabaseException);
    }
    DatabaseConnection raw(pathIn(dir));
    // Had the number moved on to 3, the next open would skip the upgrade. The price table must be
    // absent too, so that no half of the upgrade stays behind.
    EXPECT_EQ(versionOf(raw), 1);
    EXPECT_FALSE(tablesOf(raw).contains(QStringLiteral("branch_item_prices")));
}

TEST(SyncDatabaseTest, ClosedDatabaseRefusesStatements)
{
    QTemporaryDir dir;
    SyncDatabase db(dir.path());
    SyncStore store(db);
    EXPECT_EQ(store.pendingCount(), 0);
    db.close();
    // The open on first use happens once: after close() a store made earlier gets an exception and
    // does not bring the file back.
    EXPECT_THROW((void)store.pendingCount(), DatabaseException);
}

namespace {

// The file's bytes from offset on overwritten with zeros, the database closed.
void zeroBytes(const QString &path, qint64 offset, qint64 count)
{
    QFile file(path);
    // ReadWrite does not truncate, so the bytes outside the range stay. A failed ASSERT leaves
    // only this helper, and the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(QByteArray(count, '\0')), count);
}

// The page the outbox's rows start from, and the file's page size.
std::pair<qint64, qint64> outboxRootPage(const QString &path)
{
    DatabaseConnection raw(path);
    return {raw.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = "
                                      "'sync_outbox'"))
                .toInt(),
            raw.scalar(QStringLiteral("PRAGMA page_size")).toInt()};
}

QStringList keptAside(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList({QStringLiteral("brindo_sync.db.damaged-*")}, QDir::Files);
}

} // namespace

TEST(SyncDatabaseTest, ADamagedFileIsKeptAsideAndANewOneMade)
{
    QTemporaryDir dir;
    {
        SyncDatabase db(dir.path());
        SyncStore(db).enqueue("e1", "Orders", "create", "o1", "{}", std::nullopt, 1);
    }
    const QString path = pathIn(dir);
    const auto [root, pageSize] = outboxRootPage(path);

    // Its first pages gone: found at the open, before the first statement reads it.
    zeroBytes(path, 0, 2 * pageSize);
    {
        SyncDatabase db(dir.path());
        SyncStore store(db);
        // Entry e1 went aside with the old file, so the new outbox starts empty.
        EXPECT_EQ(store.pendingCount(), 0);
        EXPECT_EQ(tablesOf(db.connection()), kTables);
        ASSERT_EQ(keptAside(dir).size(), 1);
        EXPECT_EQ(db.newestSetAside()->fileName, keptAside(dir).first());
        // The flag speaks of the file now in use, not of the one set aside.
        EXPECT_FALSE(db.isDamaged());
        store.enqueue("e2", "Orders", "create", "o2", "{}", std::nullopt, 2);
    }
    EXPECT_GT(QFileInfo(dir.filePath(keptAside(dir).first())).size(), 0);

    // A page inside damaged: the open passes, the first statement that reads it finds it.
    const auto [root2, size2] = outboxRootPage(path);
    // SQLite counts pages from 1, hence the minus one: page 3 of 4096 bytes each starts at byte
    // 8192. The first page stays whole, which is why the open still passes.
    zeroBytes(path, (root2 - 1) * size2, size2);
    SyncDatabase db(dir.path());
    SyncStore store(db);
    // Nothing has read the bad page yet, so no damage is known and there is nothing to set aside.
    EXPECT_FALSE(db.setAsideIfDamaged());
    EXPECT_THROW((void)store.pendingCount(), DatabaseException);
    EXPECT_TRUE(db.isDamaged());
    // The file is replaced under the same SyncDatabase, so the store made before the damage goes
    // on working with the new one.
    const std::optional<QString> kept = db.setAsideIfDamaged();
    ASSERT_TRUE(kept);
    // The second damaged file gets a name of its own and does not overwrite the first.
    EXPECT_EQ(keptAside(dir).size(), 2);
    EXPECT_TRUE(keptAside(dir).contains(*kept));
    EXPECT_EQ(store.pendingCount(), 0);
    store.enqueue("e3", "Orders", "create", "o3", "{}", std::nullopt, 3);
    EXPECT_EQ(store.pendingCount(), 1);
    // Once the file is replaced the damage is settled, so another call must not set the good file
    // aside.
    EXPECT_FALSE(db.setAsideIfDamaged());
}

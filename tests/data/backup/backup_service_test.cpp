/*
 * Checks that BackupService exports a database as a zip of JSON tables with a manifest, and that a
 * restore either replaces the content or leaves it as it was. The usual path is to fill a
 * database, take an archive from exportArchive or zipOf, restore it and compare rows, storage
 * classes or a content hash. BackupLimits sets the bounds for the size checks, and BackupProbe
 * lets a test step into the middle of an export or a restore. Other tests cover what surrounds the
 * restore: unsettled loyalty checkouts, the seeding of defaults after the commit and the report of
 * changed tables.
 */
#include "data/backup/backup_service.h"

#include "data/backup/backup_archive.h"
#include "data/local/local_wipe_tables.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/local/schema_registry.h"
#include "data/local/schema_upkeep.h"
#include "data/local/seed_service.h"
#include "data/backup/backup_fixture.h"
#include "domain/backup/backup_outcome.h"
#include "support/test_database.h"

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// Compared word for word with what the user would read, so a change to the program's text has to
// be repeated here. It promises that the active data is unchanged, which the hash check of the
// damaged archives confirms.
const QString kGeneric = QStringLiteral(
    "Berkas tidak dapat dibaca atau format backup tidak valid. Data aktif tidak diubah. "
    "Periksa berkas lalu coba lagi.");

// A database in a file, for tests that need a second connection or a second process.
class FileDatabase final : public DatabaseContext
{
public:
    explicit FileDatabase(const QString &path)
        : m_connection(std::make_unique<DatabaseConnection>(path))
    {}
    DatabaseConnection &connection() override { return *m_connection; }
    std::optional<QString> resolveStockBranch() const override { return std::nullopt; }

private:
    std::unique_ptr<DatabaseConnection> m_connection;
};

// One transaction, so a file database is set up with one sync rather than one per statement.
void createFilled(DatabaseConnection &db)
{
    // A new file has no tables yet, so the schema script has to run before the rows go in.
    db.transaction([&] {
        db.executeScript(Schema::createScript());
        fillBackupFixture(db);
    });
}

QString manifestText(const QByteArray &archive)
{
    BackupArchiveReader reader(archive, BackupLimits{});
    return QString::fromUtf8(reader.read("manifest.json"));
}

TEST(BackupServiceTest, EmptyDatabaseExportsEveryTableAsEmptyArrayThenTheManifest)
{
    TestDatabase db;
    const QByteArray archive = BackupService(db).exportArchive("t-1");

    // QBuffer takes a pointer to a byte array it may change, so it gets a copy of the const
    // archive.
    QByteArray bytes = archive;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    // The zip is opened with QuaZip itself because the test looks at the order of the entries and
    // their compression method, not only at their content.
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    QStringList names;
    for (const QuaZipFileInfo64 &info : zip.getFileInfoList64()) {
        names << info.name;
        EXPECT_EQ(info.method, Z_DEFLATED) << info.name.toStdString();
    }
    zip.close();
    // The wipe's business tables, in its order.
    QStringList tables;
    // This list is kept apart from BackupService::tables(), so a table added to only one of the
    // two makes the comparison of names fail.
    for (const TableName table : LocalWipe::businessTables)
        tables << QString::fromLatin1(table.sql());
    QStringList expected;
    QStringList counts;
    for (const QString &table : tables) {
        expected << table + ".json";
        counts << "\"" + table + "\":0";
    }
    expected << "manifest.json";
    EXPECT_EQ(names, expected);

    BackupArchiveReader reader(archive, BackupLimits{});
    for (const QString &table : tables)
        EXPECT_EQ(reader.read(table + ".json"), "[]") << table.toStdString();
    const QString manifest = manifestText(archive);
    // The creation time differs on each run, so the manifest is compared as a fixed head and a
    // fixed tail, and the text between them only has to parse as a date.
    const QString head = "{\"schemaVersion\":15,\"createdAt\":\"";
    const QString tail = "\",\"subscription\":\"t-1\",\"tables\":{" + counts.join(',') + "}}";
    EXPECT_TRUE(manifest.startsWith(head)) << manifest.toStdString();
    EXPECT_TRUE(manifest.endsWith(tail)) << manifest.toStdString();
    const QString createdAt =
        manifest.mid(head.size(), manifest.size() - head.size() - tail.size());
    // The first 23 characters reach to the milliseconds, as in 2024-06-10T14:05:09.042; a text
    // with microseconds has 26.
    EXPECT_TRUE(QDateTime::fromString(createdAt.left(23), Qt::ISODateWithMs).isValid())
        << createdAt.toStdString();
}

TEST(BackupServiceTest, TableEntriesKeepColumnOrderRealsRawUtf8AndDropOnlyANullStockBranch)
{
    TestDatabase db;
    fillBackupFixture(db.connection());
    BackupArchiveReader reader(BackupService(db).exportArchive("t-1"), BackupLimits{});

    // The expected text is exact, key order included. Cost 5.0 keeps its decimal while price 18000
    // has none. Stock row 1 has no branch and lacks that key altogether, while its other empty
    // columns appear as null; row 2 shows the branch just before is_deleted.
    const struct
    {
        const char *table;
        const char *json;
    } golden[] = {
        {"account_statements",
         R"([{"id":"as-1","number":"KM-0001","type":"in","account":"acc-1","amount":18000,)"
         R"("created_at":1718000000,"entity":"Orders","entity_id":"o-1",)"
         R"("description":"Penjualan kopi ☕","attachment":null,"is_deleted":0},)"
         R"({"id":"as-2","number":"KM-0002","type":"in","account":"acc-1","amount":5000,)"
         R"("created_at":1718000100,"entity":"Manual","entity_id":null,"description":"Setoran",)"
         R"("attachment":null,"is_deleted":0}])"},
        {"accounts",
         R"([{"id":"acc-1","type":"asset","subtype":"cash","name":"Kas Toko","description":null,)"
         R"("is_deleted":0}])"},
        {"customers", R"([{"id":"cus-1","name":"Budi Śantoso","phone":"0812-1","is_deleted":0},)"
                      R"({"id":"cus-2","name":"Siti","phone":null,"is_deleted":1}])"},
        {"items",
         R"([{"id":"it-1","product":"p-1","type":"single","name":"Kopi Susu","cost":5.0,)"
         R"("price":18000,"sku":"KS-1","item_role":"sellable","stock_enabled":1,"is_deleted":0,)"
         R"("cart_qty":0},{"id":"it-2","product":"p-1","type":"variant","name":"Gula",)"
         R"("cost":2.75,"price":null,"sku":null,"item_role":"material","stock_enabled":1,)"
         R"("is_deleted":0,"cart_qty":0}])"},
        {"setting_general",
         R"([{"name":"receipt_footer","value":"Terima kasih 🙏"},{"name":"tax","value":null}])"},
        {"stocks",
         R"([{"id":1,"item":"it-1","type":"in","qty":10,"stock":10,"unit":null,)"
         R"("source_qty":null,"conversion_factor":null,"note":null,"created_at":1718000000,)"
         R"("stock_card":null,"orders":null,"production":null,"is_deleted":0},)"
         R"({"id":2,"item":"it-1","type":"out","qty":-1,"stock":9,"unit":null,)"
         R"("source_qty":null,"conversion_factor":null,"note":null,"created_at":1718000100,)"
         R"("stock_card":null,"orders":null,"production":null,"branch":"br-1","is_deleted":0}])"},
        {"subscription", R"([{"id":"t-1","business_name":"Kopi Ñusantara"}])"},
        {"job_statuses",
         R"([{"id":"js-1","name":"Antri","sort":1,"color":"#FF9800","is_final":0,"notify":1,)"
         R"("is_deleted":0}])"},
    };
    for (const auto &c : golden) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(reader.read(QString::fromLatin1(c.table) + ".json").toStdString(),
                  std::string(c.json));
    }
}

TEST(BackupServiceTest, CreatedAtShowsMicrosecondsOnlyWhenTheyAreNotZero)
{
    // Taken as local time and expected back with the same clock digits, so the result does not
    // depend on the machine's time zone.
    const qint64 ms = QDateTime(QDate(2024, 6, 10), QTime(14, 5, 9, 42)).toMSecsSinceEpoch();
    const struct
    {
        const char *name;
        // Microseconds since the epoch: ms * 1000 + 7 ends in .042007, while (ms - 42) * 1000
        // falls on the whole second and still shows .000.
        qint64 micros;
        const char *text;
    } cases[] = {
        {"whole milliseconds", ms * 1000, "2024-06-10T14:05:09.042"},
        {"with microseconds", ms * 1000 + 7, "2024-06-10T14:05:09.042007"},
        {"whole second", (ms - 42) * 1000, "2024-06-10T14:05:09.000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(backupCreatedAt(c.micros).toStdString(), c.text);
    }
}

TEST(BackupServiceTest, RoundTripRestoresEveryRowColumnByColumnWithItsType)
{
    TestDatabase db;
    fillBackupFixture(db.connection());
    // Seeded first, so that the seed after the restore has nothing to add.
    SeedService(db).ensureSeeded();
    DatabaseConnection &c = db.connection();
    const QByteArray before = tableContent(c, BackupService::tables());
    BackupService service(db);
    const QByteArray archive = service.exportArchive("t-1");

    // Covers the three ways content can drift from the archive: rows gone, a value changed and a
    // row added. The restore has to undo them all.
    c.executeScript(R"(
        DELETE FROM customers; DELETE FROM stocks;
        UPDATE items SET cost = 9 WHERE id = 'it-1';
        INSERT INTO categories VALUES ('cat-9','Baru',NULL,0);)");
    EXPECT_EQ(service.restore(archive, "t-1"), BackupRestoreResult::Restored);

    EXPECT_EQ(tableContent(c, BackupService::tables()), before);
    // The fixture holds 5.0 here; coming back as the integer 5 would lose the storage class even
    // though the number is equal.
    EXPECT_EQ(c.scalar("SELECT typeof(cost) FROM items WHERE id = 'it-1'").toText(), "real");
    // Looks at the first six cleared tables only; the test with an archive of some tables goes
    // through the whole list.
    for (const QString &table : BackupService::clearedTables().mid(0, 6))
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt(), 0)
            << table.toStdString();
}

TEST(BackupServiceTest, RestoreOfAnArchiveWithoutDefaultsSeedsThemAgain)
{
    TestDatabase empty;
    // An archive of an empty database holds no accounts, units or payment methods, so the defaults
    // found after the restore can only come from the seeding.
    const QByteArray archive = BackupService(empty).exportArchive("t-1");
    TestDatabase db;
    fillBackupFixture(db.connection());
    EXPECT_EQ(BackupService(db).restore(archive, "t-1"), BackupRestoreResult::Restored);

    DatabaseConnection &c = db.connection();
    for (const DefaultAccountSeed &seed : defaultAccountSeeds())
        EXPECT_EQ(c.scalar("SELECT count(*) FROM accounts WHERE id = ?", {seed.localId}).toInt(),
                  1);
    for (const DefaultUnitSeed &seed : defaultUnitSeeds())
        EXPECT_EQ(
            c.scalar("SELECT count(*) FROM measurement_units WHERE id = ?", {seed.localId}).toInt(),
            1);
    // An exact count, because the fixture's own payment method must be gone as well; a leftover
    // row would make the number too high.
    EXPECT_EQ(c.scalar("SELECT count(*) FROM setting_payment_methods").toInt(),
              defaultPaymentMethodSeeds().size());
    EXPECT_EQ(c.scalar("SELECT count(*) FROM customers").toInt(), 0);
}

TEST(BackupServiceTest, ArchiveOfSomeTablesReplacesOnlyThoseAndEmptiesTheClearedOnes)
{
    TestDatabase db;
    fillBackupFixture(db.connection());
    DatabaseConnection &c = db.connection();
    // None of these four tables is in the archive below, so their content must come through the
    // restore untouched.
    const QByteArray keptBefore = tableContent(c, {"orders", "items", "stocks", "subscription"});
    // The first row carries an unknown key, which is dropped, and lacks phone, which becomes NULL.
    // The object with only the key bogus matches no column and gives no row. In the last row the
    // nested value under the unknown key tags is skipped too. The booleans arrive as the integers
    // 1 and 0.
    const QByteArray archive =
        zipOf({{"customers.json", R"([{"id":"cus-9","extra":"x","name":"Wati","is_deleted":true},)"
                                  R"({"bogus":1},{"id":"cus-8","name":"Ani","phone":null,)"
                                  R"("is_deleted":false,"tags":["a",{"b":1}]}])"},
               manifestOf()});

    EXPECT_EQ(BackupService(db).restore(archive, "t-1"), BackupRestoreResult::Restored);

    EXPECT_EQ(rowTexts(c, "SELECT * FROM customers ORDER BY rowid"),
              QStringList({"cus-9 Wati NULL 1", "cus-8 Ani NULL 0"}));
    EXPECT_EQ(c.scalar("SELECT typeof(is_deleted) FROM customers WHERE id = 'cus-9'").toText(),
              "integer");
    EXPECT_EQ(tableContent(c, {"orders", "items", "stocks", "subscription"}), keptBefore);
    for (const QString &table : BackupService::clearedTables())
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt(), 0)
            << table.toStdString();
}

TEST(BackupServiceTest, ARestoreOfTheLedgerForgetsTheKeysItsRowsWentOutWith)
{
    const struct
    {
        const char *name;
        const char *entry;
        // Also decides whether the upkeep step is still owed afterwards: 0 keys go with a settled
        // step, 1 key with an open one.
        int keysLeft;
    } cases[] = {{"the ledger", "stocks.json", 0}, {"another table", "customers.json", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db;
        fillBackupFixture(db.connection());
        DatabaseConnection &connection = db.connection();
        // The restored rows take ids the keys name: none of them went out with those keys, nor
        // with those an earlier version's file still owes.
        connection.execute(
            "INSERT INTO stock_sync_keys (stock_id, sync_key) VALUES (1, 'stock:a')");
        // With this table empty the stock key step is owed at the start. Restoring stocks settles
        // it, while restoring customers leaves both the key and the owed step.
        connection.execute("DELETE FROM upkeep_done");
        // An empty array is enough: the entry being there is what counts as a restore of that
        // table, even when it brings no rows.
        const QByteArray archive = zipOf({{c.entry, "[]"}, manifestOf()});
        ASSERT_EQ(BackupService(db).restore(archive, "t-1"), BackupRestoreResult::Restored);
        EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM stock_sync_keys").toInt(), c.keysLeft);
        EXPECT_EQ(SchemaUpkeep::owes(connection, SchemaUpkeep::stockKeysStep), c.keysLeft == 1);
    }
}

TEST(BackupServiceTest, ValuesAreStoredByTheirJsonType)
{
    TestDatabase db;
    // The third row lists its keys in another order, so it goes through a second insert.
    const QByteArray archive =
        zipOf({{"measurement_units.json", R"([{"id":"u1","name":{"a":[1,2.5]},"symbol":"Śantoso",)"
                                          R"("sort":-7,"is_default":true},)"
                                          R"({"id":"u2","name":"A","name":"B","symbol":null,)"
                                          R"("sort":9223372036854775808,"is_default":false},)"
                                          R"({"id":"u3","sort":5.5,"name":"x",)"
                                          R"("symbol":["p",{"q":null}]}])"},
               manifestOf()});
    ASSERT_EQ(BackupService(db).restore(archive, "t-1"), BackupRestoreResult::Restored);

    // For u1 the object is kept as compact JSON text and true as 1. For u2 the second of two name
    // keys wins, and 9223372036854775808, one more than a signed 64-bit integer can hold, becomes
    // a real. For u3 the array is text and 5.5 a real. The pattern 'u_' takes only ids of u and
    // one more character, since the restore seeds default units into the same table.
    EXPECT_EQ(rowTexts(db.connection(),
                       "SELECT id, name, quote(symbol), typeof(sort), quote(sort), is_default"
                       " FROM measurement_units WHERE id LIKE 'u_' ORDER BY id"),
              QStringList({R"(u1 {"a":[1,2.5]} 'Śantoso' integer -7 1)",
                           "u2 B NULL real 9.2233720368547758078e+18 0",
                           R"(u3 x '["p",{"q":null}]' real 5.5 0)"}));
}

// The row limit bounds one row, not the entry: a table far larger than it restores whole.
TEST(BackupServiceTest, EntryLargerThanTheRowLimitRestoresRowByRow)
{
    TestDatabase db;
    QByteArray customers = "[";
    // Yields the ids c-0 to c-2999, each row about 40 bytes, so the entry comes to roughly 118,000
    // bytes.
    for (int i = 0; i < 3000; ++i)
        customers += QStringLiteral(R"(%1{"id":"c-%2","name":"Pelanggan %2"})")
                         .arg(i ? "," : "")
                         .arg(i)
                         .toUtf8();
    customers += "]";
    const QByteArray archive =
        zipOf({{"customers.json", customers},
               {"manifest.json",
                R"({"schemaVersion":15,"subscription":"t-1","tables":{"customers":3000}})"}});
    BackupLimits limits;
    limits.maxRowBytes = 4 << 10;
    // Guards the point of the test: 20 times 4096 is 81,920 bytes, and with a smaller entry the
    // restore could pass without showing that the limit applies to a row.
    ASSERT_GT(customers.size(), 20 * limits.maxRowBytes);

    EXPECT_EQ(BackupService(db, limits).restore(archive, "t-1"), BackupRestoreResult::Restored);
    EXPECT_EQ(db.connection().scalar("SELECT count(*) FROM customers").toInt(), 3000);
    EXPECT_EQ(db.connection().scalar("SELECT name FROM customers WHERE id = 'c-2999'").toText(),
              "Pelanggan 2999");
}

TEST(BackupServiceTest, UnsettledLoyaltyCheckoutStopsTheRestoreBeforeTheArchiveIsRead)
{
    TestDatabase db;
    fillBackupFixture(db.connection());
    // One checkout that is still pending is enough to block the restore; the fixture's own is
    // complete.
    db.connection().execute("UPDATE loyalty_checkouts SET state = 'pending'");
    const QByteArray hash = contentHash(db.connection());
    // The archive text is no zip at all, so if it were read first, an error about the file would
    // come instead of LoyaltyPendingException.
    EXPECT_THROW(BackupService(db).restore("not even a zip", "t-1"), LoyaltyPendingException);
    EXPECT_EQ(contentHash(db.connection()), hash);
}

// Each archive is refused as a whole, the 30 tables stay as they were and the user reads the
// text for a bad file (or for another tenant's backup).
TEST(BackupServiceTest, DamagedAndHostileArchivesAreRefusedAndChangeNothing)
{
    TestDatabase source;
    fillBackupFixture(source.connection());
    const QByteArray good = BackupService(source).exportArchive("t-1");
    const QList<ZipEntry> entries = entriesOf(good);
    // The manifest names the tenant but counts no rows, so a changed entry meets its own check.
    const QList<ZipEntry> bare = withEntry(entries, manifestOf());
    // Swaps only the manifest and keeps the real table entries, so what the case changes in the
    // manifest is what gets refused.
    auto manifest = [&](const QString &json) {
        return withEntry(entries, {"manifest.json", json.toUtf8()});
    };
    // Takes what follows the tables key and drops the manifest's last closing brace. What remains
    // is the bare object of row counts, ready to be put into a manifest with another version or
    // tenant.
    const QString counts = manifestText(good).section("\"tables\":", 1).chopped(1);

    // Stored without compression, so the customer's name can be found in the raw bytes. Budi and
    // Cudi have the same length, so the zip's offsets still fit and only the checksum is wrong.
    QByteArray corrupt = zipOf(withEntry(entries, {"customers.json", entriesOf(good)[3].data, 0}));
    corrupt.replace("Budi", "Cudi");
    QList<ZipEntry> tooMany = entries;
    // Twenty more on top of the 24 tables and the manifest make 45 entries.
    for (int i = 0; i < 20; ++i)
        tooMany.append({QStringLiteral("extra-%1.txt").arg(i), "x"});
    // Twenty arrays inside a row object inside the outer array make 22 levels.
    QByteArray deep =
        "[{\"id\":\"o-1\",\"note\":" + QByteArray(20, '[') + QByteArray(20, ']') + "}]";

    const QString otherTenant =
        QStringLiteral("Backup ini milik akun lain — tidak bisa dipulihkan.");
    // Starts from the list whose manifest counts no rows, so a changed number of rows is not what
    // gets the archive refused.
    auto row = [&](const char *table, const QByteArray &json) {
        return zipOf(withEntry(bare, {QString::fromLatin1(table) + ".json", json}));
    };

    // The cases go from the zip itself over entry names, JSON shape and manifest to single values
    // and sizes. The two job statuses with the same id are well-formed JSON, so that archive can
    // only be refused for the clash of its ids.
    const struct
    {
        const char *name;
        QByteArray archive;
        // A case without its own text expects the general one; those about the owner expect the
        // text for another account's backup.
        QString message = kGeneric;
    } cases[] = {
        {"not a zip", "PK\x03\x04 this is no archive"},
        {"truncated", good.left(good.size() * 2 / 3)},
        {"wrong crc", corrupt},
        {"parent path", zipOf(withEntry(entries, {"../orders.json", "[]"}))},
        {"absolute path", zipOf(withEntry(entries, {"/orders.json", "[]"}))},
        {"folder", zipOf(withEntry(entries, {"a/orders.json", "[]"}))},
        {"drive", zipOf(withEntry(entries, {"C:\\orders.json", "[]"}))},
        {"symbolic link",
         zipOf(withEntry(entries, {"orders.json", "[]", Z_DEFLATED, quint32(0120777) << 16}))},
        {"name twice", zipOf(entries + QList<ZipEntry>{{"orders.json", "[]"}})},
        {"too many entries", zipOf(tooMany)},
        {"entry inflating past its cap",
         zipOf(withEntry(bare, {"orders.json",
                                "[" + QByteArray("{\"x\":1},").repeated(400'000) + "{\"x\":1}]"}))},
        {"object", zipOf(withEntry(bare, {"orders.json", "{}"}))},
        {"array of numbers", zipOf(withEntry(bare, {"orders.json", "[1,2]"}))},
        {"invalid utf-8", zipOf(withEntry(bare, {"orders.json", "[{\"id\":\"o-\xff\"}]"}))},
        {"too deep", zipOf(withEntry(bare, {"orders.json", deep}))},
        {"duplicate key in the last table",
         zipOf(withEntry(bare, {"job_statuses.json",
                                R"([{"id":"js-2","name":"A"},{"id":"js-2","name":"B"}])"}))},
        {"another tenant",
         zipOf(manifest(R"({"schemaVersion":15,"subscription":"t-2","tables":)" + counts + "}")),
         QStringLiteral("Backup ini milik akun lain — tidak bisa dipulihkan.")},
        {"newer schema",
         zipOf(manifest(R"({"schemaVersion":16,"subscription":"t-1","tables":)" + counts + "}"))},
        {"schema as text", zipOf(manifest(R"({"schemaVersion":"abc","subscription":"t-1","tables":)"
                                          + counts + "}"))},
        {"listed table missing", zipOf(withoutEntry(entries, "orders.json"))},
        {"count differs", zipOf(withEntry(entries, {"orders.json", "[]"}))},
        {"count not a number",
         zipOf(manifest(R"({"schemaVersion":15,"tables":{"orders":{"rows":1}}})"))},
        {"photos only",
         zipOf({{"IMG_0001.jpg", "\xff\xd8\xff"}, {"IMG_0002.jpg", "\xff\xd8\xff"}, manifestOf()})},
        // Whose an archive is must be shown, never assumed.
        {"no manifest", zipOf(withoutEntry(entries, "manifest.json")), otherTenant},
        {"tenant empty",
         zipOf(manifest(R"({"schemaVersion":15,"subscription":"","tables":)" + counts + "}")),
         otherTenant},
        {"tenant null",
         zipOf(manifest(R"({"schemaVersion":15,"subscription":null,"tables":)" + counts + "}")),
         otherTenant},
        {"tenant missing", zipOf(manifest(R"({"schemaVersion":15,"tables":)" + counts + "}")),
         otherTenant},
        // Text or a nested value where the column holds numbers.
        {"total as text",
         row("orders", R"([{"id":"o-2","number":"SO-2","subtotal":1,"total":"abc"}])")},
        {"number text in an integer column",
         row("stocks",
             R"([{"id":3,"item":"it-1","type":"In","qty":"5","stock":5,"created_at":1}])")},
        {"cost as object", row("items", R"([{"id":"it-9","product":"p-1","cost":{"a":1}}])")},
        // One row, or padding between rows, past the row limit.
        {"huge value",
         row("customers", R"([{"id":"c-9","name":")" + QByteArray(300 << 10, 'x') + R"("}])")},
        {"padding between rows", row("customers", "[" + QByteArray(300 << 10, ' ') + "]")},
        {"more rows than counted",
         zipOf(withEntry(entries, {"customers.json", R"([{"id":"a"},{"id":"b"},{"id":"c"}])"}))},
    };

    // Given by position, so a field added or moved in BackupLimits changes what each number
    // bounds. The cases are sized against them: about 3.2 MB in one entry against 1 MiB, 45
    // entries against 40, 22 levels against 16, and 300 KiB in or between rows against 128 KiB.
    const BackupLimits limits{1 << 20, 8 << 20, 40, 16, 128 << 10};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // zipOf returns nothing when it fails, and an empty archive would be refused too and pass
        // for the case under test.
        ASSERT_FALSE(c.archive.isEmpty());
        TestDatabase db;
        fillBackupFixture(db.connection());
        // Makes the target differ from the database the archives came from. Otherwise a restore
        // that wrongly went through could put back equal rows and leave the hash as it was.
        db.connection().execute("UPDATE customers SET name = 'Lama'");
        const QByteArray hash = contentHash(db.connection());
        try {
            (void)BackupService(db, limits).restore(c.archive, "t-1");
            // Records the failure without leaving the loop, so the hash is still compared and the
            // remaining cases run.
            ADD_FAILURE() << "restored";

        } catch (const std::exception &error) {
            EXPECT_EQ(backupRestoreErrorMessage(error).toStdString(), c.message.toStdString())
                << error.what();
        }
        // Compared after the exception, so writes made before the refusal must have been rolled
        // back as well.
        EXPECT_EQ(contentHash(db.connection()), hash);
    }
}

TEST(BackupServiceTest, OlderSchemaVersionRestoresColumnByColumn)
{
    TestDatabase db;
    // Version 9 is older than 15 and accepted, unlike the 16 among the refused archives. The
    // column loyalty_tier is unknown and dropped, while phone and is_deleted are missing and come
    // out as NULL and 0.
    const QByteArray archive =
        zipOf({{"customers.json", R"([{"id":"cus-7","name":"Lama","loyalty_tier":"gold"}])"},
               {"manifest.json",
                R"({"schemaVersion":9,"subscription":"t-1","tables":{"customers":1}})"}});
    EXPECT_EQ(BackupService(db).restore(archive, "t-1"), BackupRestoreResult::Restored);
    EXPECT_EQ(rowTexts(db.connection(), "SELECT * FROM customers"),
              QStringList{"cus-7 Lama NULL 0"});
}

TEST(BackupServiceTest, SeedFailureAfterCommitIsReportedAsRestoredWithDefaultsPending)
{
    TestDatabase db;
    // The archive holds only customers, so the restore itself does not need this table, but
    // seeding the default units afterwards does and fails.
    db.connection().execute("DROP TABLE measurement_units");
    const QByteArray archive =
        zipOf({{"customers.json", R"([{"id":"cus-7","name":"Baru"}])"}, manifestOf()});
    EXPECT_EQ(BackupService(db).restore(archive, "t-1"),
              BackupRestoreResult::RestoredDefaultsPending);
    // The customer is there although the seeding failed, so that failure does not take back the
    // committed restore.
    EXPECT_EQ(db.connection().scalar("SELECT name FROM customers").toText(), "Baru");
}

TEST(BackupServiceTest, SaleWrittenDuringTheExportIsInBothEntriesOrInNeither)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("brindo.db");
    // It has to be a file: an in-memory database belongs to one connection, and the writer below
    // needs a second one.
    FileDatabase db(path);
    createFilled(db.connection());

    DatabaseConnection other(path);
    BackupProbe probe;
    // Runs inside the export, right after a table was read. Acting after order_items is the moment
    // that could split a sale: a later read of orders would find o-9 although its item was missed.
    probe.afterTableRead = [&](const QString &table) {
        if (table != QLatin1String("order_items"))
            return;
        try {
            // Both rows are committed together, so a half-written sale in the archive could only
            // come from the export's own reading.
            other.transaction([&] {
                other.execute("INSERT INTO orders (id, number, subtotal, total) "
                              "VALUES ('o-9','SO-9',1,1)");
                other.execute("INSERT INTO order_items (id, orders) VALUES ('oi-9','o-9')");
            });
        } catch (const DatabaseException &) {
            // The export's transaction keeps the writer out until it has read every table.
        }
    };
    BackupArchiveReader reader(BackupService(db, {}, probe).exportArchive("t-1"), BackupLimits{});
    const bool orderIn = reader.read("orders.json").contains("\"o-9\"");
    const bool itemIn = reader.read("order_items.json").contains("\"oi-9\"");
    // Only equality is asked for: both are false when the writer was kept out, and both true would
    // be just as consistent.
    EXPECT_EQ(orderIn, itemIn);
}

TEST(BackupServiceTest, ProcessKilledInsideTheRestoreLeavesTheOldContent)
{
    // In this style the child is forked without running the test program again, so it finds the
    // path and the archive already in memory.
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    const QString path = dir.filePath("brindo.db");
    QByteArray archive;
    QByteArray before;
    {
        // The block closes this connection before the fork, because an open SQLite connection must
        // not be carried into a child process.
        FileDatabase db(path);
        createFilled(db.connection());
        archive = BackupService(db).exportArchive("t-1");
        // Changed after the export, so the file and the archive differ and a partly applied
        // restore would show in the hash.
        db.connection().executeScript("DELETE FROM orders; UPDATE customers SET name = 'Lama';");
        before = contentHash(db.connection());
    }

    // The child has to die by the signal: if the probe did not fire, it would reach exit(0) and
    // the expectation would fail.
    EXPECT_EXIT(
        {
            FileDatabase child(path);
            BackupProbe probe;
            probe.afterTableRestored = [](const QString &table) {
                // SIGKILL cannot be caught, so no destructor and no rollback runs in the child.
                // Undoing the open transaction is left to SQLite.
                if (table == QLatin1String("orders"))
                    std::raise(SIGKILL);
            };
            (void)BackupService(child, {}, probe).restore(archive, "t-1");
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    // Opening the file anew is part of the check, since SQLite discards the unfinished transaction
    // when the database is next used.
    FileDatabase reopened(path);
    EXPECT_EQ(contentHash(reopened.connection()), before);
}

} // namespace

TEST(BackupServiceTest, RestoreReportsEveryTableItChangedAlsoThoseItEmptied)
{
    TestDatabase empty;
    // With no rows in the archive, the backed-up tables are mostly just emptied, so their names
    // must be reported for deletions too.
    const QByteArray archive = BackupService(empty).exportArchive("t-1");
    TestDatabase db;
    fillBackupFixture(db.connection());
    DatabaseConnection &c = db.connection();
    QStringList filled;
    for (const QString &table : BackupService::tables() + BackupService::clearedTables()) {
        // Only tables that hold rows are expected in the report, as one that was empty before need
        // not change.
        if (c.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt() > 0)
            filled << table;
    }
    // These two make sure that the list covers both a backed-up table and a cleared one, so the
    // loop at the end cannot pass for lack of names.
    ASSERT_TRUE(filled.contains("customers"));
    ASSERT_TRUE(filled.contains("order_attachments"));
    QSet<QString> reported;
    // The names are united because the listener can be called more than once, for instance for the
    // restore and for the seeding that follows it.
    const int listener =
        c.addChangeListener([&](const QSet<QString> &tables) { reported.unite(tables); });

    EXPECT_EQ(BackupService(db).restore(archive, "t-1"), BackupRestoreResult::Restored);
    // The listener refers to a local set that is destroyed before the database, so it is taken off
    // as soon as the restore is done.
    c.removeChangeListener(listener);

    // Readers learn of a restore only from what its commit names.
    for (const QString &table : std::as_const(filled))
        EXPECT_TRUE(reported.contains(table)) << table.toStdString();
}

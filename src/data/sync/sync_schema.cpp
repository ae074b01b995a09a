#include "data/sync/sync_schema.h"

#include "data/local/daos/dao_reads.h"
#include "data/local/database_connection.h"

#include <QString>

namespace {

// In creation order; every table is an ordinary rowid table.
const char *const kCreateTables[] = {
    "CREATE TABLE IF NOT EXISTS \"sync_outbox\" (\"id\" TEXT NOT NULL, \"collection\" TEXT NOT "
    "NULL, \"op\" TEXT NOT NULL, \"local_pk\" TEXT NOT NULL, \"payload\" TEXT NOT NULL, "
    "\"branch\" TEXT NULL, \"created_at\" INTEGER NOT NULL, \"attempts\" INTEGER NOT NULL "
    "DEFAULT 0, \"next_attempt_at\" INTEGER NOT NULL DEFAULT 0, \"last_error\" TEXT NULL, "
    "\"status\" TEXT NOT NULL DEFAULT 'pending', \"checkout_id\" TEXT NULL, PRIMARY KEY (\"id\"))",
    "CREATE TABLE IF NOT EXISTS \"sync_state\" (\"collection\" TEXT NOT NULL, "
    "\"last_pulled_at\" TEXT NULL, PRIMARY KEY (\"collection\"))",
    "CREATE TABLE IF NOT EXISTS \"id_map\" (\"collection\" TEXT NOT NULL, \"local_id\" TEXT NOT "
    "NULL, \"cloud_id\" TEXT NOT NULL, PRIMARY KEY (\"collection\", \"local_id\"))",
    "CREATE TABLE IF NOT EXISTS \"migration_state\" (\"key\" TEXT NOT NULL, \"value\" TEXT NULL, "
    "PRIMARY KEY (\"key\"))",
};

const char kCreateBranchItemPrices[] =
    "CREATE TABLE IF NOT EXISTS \"branch_item_prices\" (\"id\" TEXT NOT NULL, \"branch\" TEXT NOT "
    "NULL, \"item\" TEXT NOT NULL, \"price\" INTEGER NULL, \"cost\" REAL NULL, \"is_deleted\" "
    "INTEGER NOT NULL DEFAULT 0 CHECK (\"is_deleted\" IN (0, 1)), \"updated_at\" INTEGER NOT NULL "
    "DEFAULT 0, PRIMARY KEY (\"id\"), UNIQUE (\"branch\", \"item\"))";

// A local id the mirror merged into another row (the id map pairs that row's id only), with the
// cloud id it stands for: writes queued under the merged id still find their row.
const char kCreateMergedIds[] =
    "CREATE TABLE IF NOT EXISTS \"id_map_merged\" (\"collection\" TEXT NOT NULL, \"local_id\" "
    "TEXT NOT NULL, \"cloud_id\" TEXT NOT NULL, PRIMARY KEY (\"collection\", \"local_id\"))";

// The number the cloud gave a sale of this device, kept with the answer's pairs until the sale
// has taken it, so a crash or a failure in between leaves it owed, not lost.
const char kCreateOwedNumbers[] =
    "CREATE TABLE IF NOT EXISTS \"order_numbers_owed\" (\"order_id\" TEXT NOT NULL, \"number\" "
    "TEXT NOT NULL, PRIMARY KEY (\"order_id\"))";

const char kAddNextAttemptAt[] =
    "ALTER TABLE sync_outbox ADD COLUMN next_attempt_at INTEGER NOT NULL DEFAULT 0";
// The sale an entry was queued with, so that the push can send the sale's entries together.
const char kAddCheckoutId[] = "ALTER TABLE sync_outbox ADD COLUMN checkout_id TEXT NULL";

QString sql(const char *text)
{
    return QString::fromLatin1(text);
}

bool outboxHas(const QList<ResultRow> &outboxColumns, QLatin1StringView name)
{
    for (const ResultRow &column : outboxColumns) {
        if (DaoReads::textOf(column, "name") == name)
            return true;
    }
    return false;
}

bool outboxHasNextAttemptAt(const QList<ResultRow> &outboxColumns)
{
    return outboxHas(outboxColumns, QLatin1StringView("next_attempt_at"));
}

QList<ResultRow> outboxColumns(DatabaseConnection &db)
{
    return db.select(QStringLiteral("PRAGMA table_info(sync_outbox)"));
}

void create(DatabaseConnection &db)
{
    for (const char *statement : kCreateTables)
        db.execute(sql(statement));
    db.execute(sql(kCreateBranchItemPrices));
}

void upgrade(DatabaseConnection &db, qint64 from)
{
    if (from < 2)
        db.execute(sql(kCreateBranchItemPrices));
    if (from < 3) {
        // A file that already has the column (written by a build between versions) must still
        // open, so the column is added only when missing.
        if (!outboxHasNextAttemptAt(outboxColumns(db)))
            db.execute(sql(kAddNextAttemptAt));
        db.execute(QStringLiteral("UPDATE sync_outbox SET attempts = 0, next_attempt_at = 0 "
                                  "WHERE status = 'pending'"));
    }
}

// Runs at every open: a file whose version reads 3 may still lack the index or the column.
void repair(DatabaseConnection &db)
{
    const QList<ResultRow> columns = outboxColumns(db);
    if (columns.isEmpty())
        return;
    db.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS id_map_collection_cloud ON id_map (collection, cloud_id)"));
    if (!outboxHasNextAttemptAt(columns))
        db.execute(sql(kAddNextAttemptAt));
    // Added without a new version: builds that do not know the column read past it.
    if (!outboxHas(columns, QLatin1StringView("checkout_id")))
        db.execute(sql(kAddCheckoutId));
    // Done entries stay, so a sale's entries are found by index, not by a scan of them all.
    db.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS sync_outbox_checkout ON sync_outbox (checkout_id)"));
    // Added without a new version, as the column above: an older build never reads it.
    db.execute(sql(kCreateMergedIds));
    db.execute(sql(kCreateOwedNumbers));
}

} // namespace

void SyncSchema::migrate(DatabaseConnection &db)
{
    const qint64 stored = db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    if (stored < version) {
        db.transaction([&] {
            if (stored == 0)
                create(db);
            else
                upgrade(db, stored);
            db.execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
        });
    }
    repair(db);
}

#include "data/sync/remote/stocks_remote_data_source.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/remote/json_text.h"
#include "data/sync/remote/cloud_mapping.h"
#include "data/sync/stock_sync_keys.h"
#include "data/sync/sync_keys.h"
#include "data/sync/sync_store.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

namespace C = Collection;

// Every column but id, in the order of the statements below (the table's).
SqlArgs columnsOf(const Json &row)
{
    SqlArgs args;
    for (const ColumnValue &column :
         CloudMapping::mirrorColumns(CloudCollections::get(C::Stocks), row))
        args << column.value;
    return args;
}

const QString kInsert = QStringLiteral(
    "INSERT INTO stocks (item, type, qty, stock, unit, source_qty, conversion_factor, note, "
    "created_at, stock_card, orders, production, branch, is_deleted, id) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// The same row over the one of its id; a row that already holds these values is not written
// again, so the commit reports no change of the ledger.
const QString kUpsert =
    kInsert
    + QStringLiteral(
        " ON CONFLICT (id) DO UPDATE SET item = excluded.item, type = excluded.type, "
        "qty = excluded.qty, stock = excluded.stock, unit = excluded.unit, "
        "source_qty = excluded.source_qty, conversion_factor = excluded.conversion_factor, "
        "note = excluded.note, created_at = excluded.created_at, stock_card = excluded.stock_card, "
        "orders = excluded.orders, production = excluded.production, branch = excluded.branch, "
        "is_deleted = excluded.is_deleted "
        "WHERE (stocks.item, stocks.type, stocks.qty, stocks.stock, stocks.unit, "
        "stocks.source_qty, "
        "stocks.conversion_factor, stocks.note, stocks.created_at, stocks.stock_card, "
        "stocks.orders, stocks.production, stocks.branch, stocks.is_deleted) IS NOT "
        "(excluded.item, excluded.type, excluded.qty, excluded.stock, excluded.unit, "
        "excluded.source_qty, excluded.conversion_factor, excluded.note, excluded.created_at, "
        "excluded.stock_card, excluded.orders, excluded.production, excluded.branch, "
        "excluded.is_deleted)");

struct StockWrite
{
    qint64 id = 0;
    SqlArgs columns;
};

} // namespace

StocksRemoteDataSource::StocksRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, CloudCollections::get(C::Stocks))
{}

void StocksRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                       const Json &row) const
{
    // Only the merge of applyRows chooses ids; this writes one row under a given integer id.
    const std::optional<qint64> id = StockSyncKeys::stockIdOf(key);
    if (!id)
        throw AppException(QStringLiteral("Id stok lokal tidak valid: ") + key);
    SqlArgs args = columnsOf(row);
    args << *id;
    db.execute(kUpsert, args);
}

void StocksRemoteDataSource::applyRows(DatabaseContext &db, SyncStore &store, CloudRows rows)
{
    if (rows.isEmpty())
        return;
    // A file of a version that kept no keys takes the ones it owes before a pulled row is placed,
    // should the start's repair not have run yet.
    StockSyncKeys(db.connection()).fillOwed(store);

    // Only the pairs and kept keys of the pulled rows and the largest paired id are read, not
    // the whole map: the ledger may hold millions of rows.
    QStringList cloudIds;
    QStringList keys;
    cloudIds.reserve(rows.size());
    for (const Json &row : rows) {
        if (const std::optional<QString> id = jsonTextOf(row, "id")) {
            cloudIds << *id;
            keys << SyncKeys::pairedStockKey(*id);
        }
        if (const std::optional<QString> key = jsonTextOf(row, "local_id"); key && !key->isEmpty())
            keys << *key;
    }
    const QHash<QString, QString> mapped = store.localIdsFor(collection(), cloudIds);
    const QSet<QString> pending = store.unfinishedLocalPks();
    qint64 largestReserved = store.largestIntegerLocalId(collection()).value_or(0);
    for (const QString &key : pending)
        largestReserved = std::max(largestReserved, StockSyncKeys::stockIdOf(key).value_or(0));

    translateBatchFks(store, rows);

    QList<IdPair> paired;
    DatabaseConnection &connection = db.connection();
    connection.transaction([&] {
        // Read here, so that a sale's rows and their keys are all in or all out.
        StockSyncKeys kept(connection);
        const QHash<QString, qint64> known = kept.stockIdsOf(keys);
        largestReserved =
            std::max({largestReserved, kept.largestStockId().value_or(0),
                      connection.scalar(QStringLiteral("SELECT MAX(id) FROM stocks")).toInt()});
        // The rows of this batch known by their keys and the paired ids it writes back: fresh
        // ids pass them by, and a pair that names one of the known rows is not followed.
        QSet<qint64> knownIds;
        for (const qint64 id : known)
            knownIds.insert(id);
        QSet<qint64> reserved = knownIds;
        for (const QString &cloudId : cloudIds) {
            const QString local = mapped.value(cloudId);
            const std::optional<qint64> id = StockSyncKeys::stockIdOf(local);
            if (id && !pending.contains(local))
                reserved.insert(*id);
        }
        qint64 next = largestReserved + 1;

        Statement exists = connection.prepare(QStringLiteral("SELECT 1 FROM stocks WHERE id = ?"));
        const auto present = [&exists](qint64 id) {
            exists.bindAll({id});
            const bool found = exists.step();
            exists.reset();
            return found;
        };
        // A key names one row. Cloud rows that share one (a server's repeats) are placed once
        // each: the one the id map pairs with the key's row takes it, else the first; the others
        // are rows of their own.
        QHash<QString, QString> keyHolders; // key -> the cloud id that takes its row
        for (const Json &row : rows) {
            const std::optional<QString> cloudId = jsonTextOf(row, "id");
            const std::optional<QString> key = jsonTextOf(row, "local_id");
            if (!cloudId || !key || !known.contains(*key))
                continue;
            if (!keyHolders.contains(*key)
                || mapped.value(*cloudId) == QString::number(known.value(*key)))
                keyHolders.insert(*key, *cloudId);
        }
        QList<StockWrite> updates;
        QList<StockWrite> inserts;
        // Keys met for the first time, kept with their rows.
        QList<std::pair<qint64, QString>> learnt;
        for (const Json &row : rows) {
            const std::optional<QString> cloudId = jsonTextOf(row, "id");
            if (!cloudId)
                continue;
            std::optional<QString> key = jsonTextOf(row, "local_id");
            auto knownRow = known.cend();
            if (key && known.contains(*key)) {
                if (keyHolders.value(*key) == *cloudId)
                    knownRow = known.constFind(*key);
                else
                    key.reset(); // another cloud row holds this key's row
            }
            // A row paired before its key was kept is known by the cloud id of that pair.
            if (knownRow == known.cend())
                knownRow = known.constFind(SyncKeys::pairedStockKey(*cloudId));
            if (knownRow != known.cend()) {
                // A row this till sent or mirrored before: it stays one row, under its id. One
                // with an unsent write keeps what it holds until the write is sent.
                const qint64 id = *knownRow;
                if (!present(id))
                    inserts.append({id, columnsOf(row)});
                else if (!pending.contains(QString::number(id)))
                    updates.append({id, columnsOf(row)});
                if (mapped.value(*cloudId) != QString::number(id))
                    paired.append({*cloudId, QString::number(id)});
                continue;
            }
            const auto pair = mapped.find(*cloudId);
            std::optional<qint64> local = pair == mapped.end() || pending.contains(*pair)
                                              ? std::nullopt
                                              : StockSyncKeys::stockIdOf(*pair);
            if (local && knownIds.contains(*local))
                local.reset();
            qint64 id = 0;
            if (local) {
                id = *local;
                if (present(id))
                    updates.append({id, columnsOf(row)});
                else
                    inserts.append({id, columnsOf(row)});
            } else {
                while (reserved.contains(next))
                    ++next;
                id = next++;
                inserts.append({id, columnsOf(row)});
                paired.append({*cloudId, QString::number(id)});
            }
            // Another till's row, or one paired before its key was kept: the key finds it again
            // once the id map has lost the pair.
            if (key && !key->isEmpty())
                learnt.append({id, *key});
        }

        Statement update = connection.prepare(kUpsert);
        for (StockWrite &write : updates) {
            write.columns << write.id;
            update.bindAll(write.columns);
            update.exec();
            update.reset();
        }
        Statement insert = connection.prepare(kInsert);
        for (StockWrite &write : inserts) {
            write.columns << write.id;
            insert.bindAll(write.columns);
            insert.exec();
            insert.reset();
        }
        kept.learn(learnt);
    });
    // Updated rows keep their pairs; the till's own rows take theirs.
    store.putMappings(collection(), paired);
}

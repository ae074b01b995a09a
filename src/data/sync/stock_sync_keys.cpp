#include "data/sync/stock_sync_keys.h"

#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/dao_reads.h"
#include "data/local/database_connection.h"
#include "data/local/schema_upkeep.h"
#include "data/sync/sync_keys.h"
#include "data/sync/sync_store.h"
#include "data/sync/sync_write_operation.h"

namespace {

// Keys per IN list of a look-up.
constexpr qsizetype kKeyRun = 200;

using KeptKeys = QList<std::pair<qint64, QString>>;

// A stock row's create, as the outbox or the kept writes hold it, sorted by the key it goes out
// with: one it carries, or its entry's (SyncKeys::withOwnKey).
void sortCreate(const QString &entryId, const QString &localPk, const QString &payloadText,
                KeptKeys &own, KeptKeys &queued)
{
    const std::optional<qint64> stockId = StockSyncKeys::stockIdOf(localPk);
    if (!stockId)
        return;
    const Json payload = Json::parse(payloadText.toStdString(), nullptr, false);
    if (const std::optional<QString> key = SyncKeys::cloudKeyOf(
            Collection::Stocks, localPk, payload.is_object() ? payload : Json::object()))
        own.append({*stockId, *key});
    else
        queued.append({*stockId, SyncKeys::queuedStockKey(entryId)});
}

} // namespace

StockSyncKeys::StockSyncKeys(DatabaseConnection &db)
    : m_db(db)
{}

void StockSyncKeys::keep(qint64 stockId, const QString &key)
{
    // A key kept for the id before names a row that is gone: the row now under it is this one.
    m_db.execute(QStringLiteral("INSERT OR REPLACE INTO stock_sync_keys (stock_id, sync_key) "
                                "VALUES (?, ?)"),
                 {stockId, key});
}

void StockSyncKeys::learn(const QList<std::pair<qint64, QString>> &keys)
{
    if (keys.isEmpty())
        return;
    Statement insert = m_db.prepare(
        QStringLiteral("INSERT OR IGNORE INTO stock_sync_keys (stock_id, sync_key) VALUES (?, ?)"));
    for (const auto &[stockId, key] : keys) {
        insert.bindAll({stockId, key});
        insert.exec();
        insert.reset();
    }
}

void StockSyncKeys::keepSent(const QList<std::pair<qint64, QString>> &keys)
{
    if (keys.isEmpty())
        return;
    m_db.transaction([&] {
        for (const auto &[stockId, key] : keys) {
            if (keyOf(stockId) != key)
                keep(stockId, key);
        }
    });
}

void StockSyncKeys::keepSent(const QList<SyncWriteOperation> &operations)
{
    KeptKeys sent;
    for (const SyncWriteOperation &operation : operations) {
        if (operation.collection != Collection::Stocks || operation.op != QLatin1String("create"))
            continue;
        const std::optional<qint64> stockId = stockIdOf(operation.localPk);
        const std::optional<QString> key =
            SyncKeys::cloudKeyOf(operation.collection, operation.localPk, operation.payload);
        if (stockId && key)
            sent.append({*stockId, *key});
    }
    keepSent(sent);
}

void StockSyncKeys::fillOwed(const SyncStore &store)
{
    if (!SchemaUpkeep::owes(m_db, SchemaUpkeep::stockKeysStep))
        return;
    const QString stocks = QString(Collection::Stocks);
    // Read before the transaction, so that no sale waits on the sync database.
    bool syncRead = false;
    QList<SyncOutboxData> creates;
    QList<IdPair> pairs;
    try {
        creates = store.createsOf(stocks);
        pairs = store.allMappings(stocks);
        syncRead = true;
    } catch (const std::exception &) {
        // A sync database that cannot be read now: what the main database holds goes in.
        creates.clear();
        pairs.clear();
    }
    m_db.transaction([&] {
        KeptKeys paired;
        KeptKeys own;
        KeptKeys queued;
        for (const IdPair &pair : std::as_const(pairs)) {
            if (const std::optional<qint64> stockId = stockIdOf(pair.localId))
                paired.append({*stockId, SyncKeys::pairedStockKey(pair.cloudId)});
        }
        for (const SyncOutboxData &entry : std::as_const(creates))
            sortCreate(entry.id, entry.localPk, entry.payload, own, queued);
        for (const ResultRow &row : m_db.select(
                 QStringLiteral("SELECT id, local_pk, payload FROM pending_sync_writes WHERE "
                                "collection = ? AND op = 'create' ORDER BY rowid"),
                 {stocks}))
            sortCreate(row.at(0).toText(), row.at(1).toText(), row.at(2).toText(), own, queued);
        // A pair names the very cloud row; a key a create carries is the one it was made with;
        // an entry's own key is what it goes out with when its payload brings none.
        learn(paired);
        learn(own);
        learn(queued);
        if (syncRead)
            SchemaUpkeep::settle(m_db, SchemaUpkeep::stockKeysStep);
    });
}

std::optional<QString> StockSyncKeys::keyOf(qint64 stockId) const
{
    const std::optional<ResultRow> row = m_db.selectOne(
        QStringLiteral("SELECT sync_key FROM stock_sync_keys WHERE stock_id = ?"), {stockId});
    if (!row)
        return std::nullopt;
    return row->at(0).toText();
}

QHash<QString, qint64> StockSyncKeys::stockIdsOf(const QStringList &keys) const
{
    QHash<QString, qint64> found;
    for (qsizetype start = 0; start < keys.size(); start += kKeyRun) {
        const QStringList run = keys.mid(start, kKeyRun);
        SqlArgs args;
        for (const QString &key : run)
            args << key;
        QStringList marks;
        marks.fill(QStringLiteral("?"), run.size());
        for (const ResultRow &row :
             m_db.select(QStringLiteral("SELECT sync_key, stock_id FROM stock_sync_keys "
                                        "WHERE sync_key IN (%1)")
                             .arg(marks.join(QStringLiteral(", "))),
                         args))
            found.insert(row.at(0).toText(), row.at(1).toInt());
    }
    return found;
}

std::optional<qint64> StockSyncKeys::largestStockId() const
{
    return DaoReads::optionalInt(
        m_db.scalar(QStringLiteral("SELECT MAX(stock_id) FROM stock_sync_keys")));
}

std::optional<qint64> StockSyncKeys::stockIdOf(const QString &localPk)
{
    if (localPk.isEmpty() || localPk.size() > 18)
        return std::nullopt;
    for (const QChar c : localPk) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return localPk.toLongLong();
}

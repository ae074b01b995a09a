#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class DatabaseConnection;
class SyncStore;
struct SyncWriteOperation;

// The key ("local_id") each stock row goes by in the cloud, kept beside the row in the main
// database (stock_sync_keys) and written in the row's own transaction: the key a row of this
// till went out with, or the one a mirrored row came with. The sync database's id map may lose a
// row's pair (the file lost or set aside, a crash between the cloud's answer and the pair's
// storing): a pulled row whose key is kept here is still known as that local row. A row paired
// by a version that kept no keys, whose key the till never held, is kept under its pair's cloud
// id (SyncKeys::pairedStockKey).
// The local wipes and a restore of the ledger empty it; a full re-sync keeps it, and the mirror
// brings each row back under its id.
//
// Blocking; throws what the database throws.
class StockSyncKeys final
{
public:
    explicit StockSyncKeys(DatabaseConnection &db);

    // Keeps key as the one stock row id went out with.
    void keep(qint64 stockId, const QString &key);
    // Keeps each pair's key for its row, unless the row or the key has one kept already: the
    // keys of rows mirrored from the cloud.
    void learn(const QList<std::pair<qint64, QString>> &keys);
    // The keys the rows' cloud rows carry, now that a send made or found those rows by them
    // (stock id and key each), in one transaction: each kept in place of any other; nothing is
    // written for a key kept already.
    void keepSent(const QList<std::pair<qint64, QString>> &keys);
    // keepSent for each stock row's create among operations, by the key it carries.
    void keepSent(const QList<SyncWriteOperation> &operations);
    // Once, for a file of a version that kept no keys (the upkeep left the step owed), in one
    // transaction, run by the repair of unqueued writes and by the ledger's mirror before either
    // does anything else: keeps the keys of the rows the till sent or queued before, from what
    // it still holds. A row the id map pairs is kept under its pair (pairedStockKey); a row whose
    // create the outbox or the kept writes hold, by the key that create carries or goes out with.
    // Keys and rows kept already stay. When the sync database cannot be read, the kept writes' keys
    // are kept and the step stays owed for the next call.
    void fillOwed(const SyncStore &store);
    // The key kept for the row, if any.
    [[nodiscard]] std::optional<QString> keyOf(qint64 stockId) const;
    // The rows of those keys that are kept here, key -> stock id.
    [[nodiscard]] QHash<QString, qint64> stockIdsOf(const QStringList &keys) const;
    // The largest stock id a key is kept for, if any.
    [[nodiscard]] std::optional<qint64> largestStockId() const;

    // The stock row a local key names: its id when the key is a whole decimal number.
    [[nodiscard]] static std::optional<qint64> stockIdOf(const QString &localPk);

private:
    DatabaseConnection &m_db;
};

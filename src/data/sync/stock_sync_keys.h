#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class DatabaseConnection;

// The key ("local_id") each stock row goes by in the cloud, kept beside the row in the main
// database (stock_sync_keys) and written in the row's own transaction: the key a row of this
// till went out with, or the one a mirrored row came with. The sync database's id map may lose a
// row's pair (the file lost or set aside, a crash between the cloud's answer and the pair's
// storing): a pulled row whose key is kept here is still known as that local row.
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

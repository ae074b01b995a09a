#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class DatabaseConnection;

// The key ("local_id") each stock row of this till went out with, kept beside the row in the
// main database (stock_sync_keys) and written in the row's own transaction. The sync database's
// id map may lose a row's pair (the file lost or set aside, a crash between the cloud's answer
// and the pair's storing): a pulled row whose key is kept here is still known as the till's own.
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

#include "data/sync/stock_sync_keys.h"

#include "data/local/daos/dao_reads.h"
#include "data/local/database_connection.h"

namespace {

// Keys per IN list of a look-up.
constexpr qsizetype kKeyRun = 200;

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

#include "data/local/daos/document_numbers.h"

#include "core/utils/date_x.h"
#include "data/local/database_connection.h"

#include <QDateTime>

namespace {

QString tableName(DocumentNumbers::NumberedTable table)
{
    return table == DocumentNumbers::NumberedTable::Orders ? QStringLiteral("orders")
                                                           : QStringLiteral("account_statements");
}

QString tableName(DocumentNumbers::CountedTable table)
{
    switch (table) {
    case DocumentNumbers::CountedTable::AccountStatements:
        return QStringLiteral("account_statements");
    case DocumentNumbers::CountedTable::Purchase:
        return QStringLiteral("purchase");
    case DocumentNumbers::CountedTable::Productions:
        return QStringLiteral("productions");
    case DocumentNumbers::CountedTable::StockCards:
        break;
    }
    return QStringLiteral("stock_cards");
}

} // namespace

qint64 DocumentNumbers::highestSuffix(DatabaseConnection &db, NumberedTable table,
                                      const QString &prefix)
{
    if (prefix.isEmpty())
        return 0;
    // The numbers that start with the prefix, as one range of the column's unique index: they
    // sort from the prefix itself up to, not including, the prefix with its last character
    // raised. (LIKE would match case-insensitively and so walk the whole index.) The largest
    // suffix is taken in SQL: digits only, and no larger than a 64-bit integer once its leading
    // zeros are dropped.
    QString upper = prefix;
    upper.back() = QChar(upper.back().unicode() + 1);
    const QString sql =
        QStringLiteral("SELECT MAX(CAST(substr(number, ?3 + 1) AS INTEGER)) FROM %1"
                       " WHERE number >= ?1 AND number < ?2 AND length(number) > ?3"
                       " AND substr(number, ?3 + 1) NOT GLOB '*[^0-9]*'"
                       " AND (length(ltrim(substr(number, ?3 + 1), '0')) < 19"
                       " OR (length(ltrim(substr(number, ?3 + 1), '0')) = 19"
                       " AND ltrim(substr(number, ?3 + 1), '0') <= '9223372036854775807'))")
            .arg(tableName(table));
    const SqlValue highest = db.scalar(sql, {prefix, upper, qint64(prefix.size())});
    return highest.isNull() ? 0 : highest.toInt();
}

QString DocumentNumbers::nextByHighestSuffix(DatabaseConnection &db, NumberedTable table,
                                             const QString &prefix)
{
    return prefix + DateX::pad3(highestSuffix(db, table, prefix) + 1);
}

qint64 DocumentNumbers::countCreatedBetween(DatabaseConnection &db, CountedTable table,
                                            qint64 start, qint64 end)
{
    const QString sql =
        QStringLiteral("SELECT COUNT(id) AS c FROM %1 WHERE created_at >= ? AND created_at <= ?")
            .arg(tableName(table));
    return db.scalar(sql, {start, end}).toInt();
}

QString DocumentNumbers::compose(const QString &prefix, const QString &datePart, qint64 running,
                                 bool slashBeforeRunning)
{
    return prefix + datePart + (slashBeforeRunning ? QStringLiteral("/") : QString())
           + DateX::pad3(running);
}

QString DocumentNumbers::nextByDayCount(DatabaseConnection &db, CountedTable table,
                                        const QString &prefix, bool slashBeforeRunning)
{
    const QDateTime now = DateX::fromUnix(DateX::nowUnix());
    const qint64 count =
        countCreatedBetween(db, table, DateX::startOfDay(now), DateX::endOfDay(now));
    return compose(prefix, DateX::receiptDate(now), count + 1, slashBeforeRunning);
}

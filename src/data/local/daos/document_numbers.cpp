#include "data/local/daos/document_numbers.h"

#include "core/utils/date_x.h"
#include "data/local/database_connection.h"

#include <QDateTime>

#include <limits>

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

std::optional<qint64> digitsValue(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const quint64 digit = quint64(c.unicode() - '0');
        if (value > (quint64(std::numeric_limits<qint64>::max()) - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return qint64(value);
}

} // namespace

qint64 DocumentNumbers::highestSuffix(DatabaseConnection &db, NumberedTable table,
                                      const QString &prefix)
{
    const QString sql =
        QStringLiteral("SELECT number FROM %1 WHERE number LIKE ?").arg(tableName(table));
    qint64 highest = 0;
    for (const ResultRow &row : db.select(sql, {prefix + QLatin1Char('%')})) {
        const std::optional<qint64> value = digitsValue(row.at(0).toText().mid(prefix.size()));
        if (value && *value > highest)
            highest = *value;
    }
    return highest;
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

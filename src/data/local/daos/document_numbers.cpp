#include "data/local/daos/document_numbers.h"

#include "foundation/utils/date_x.h"
#include "data/local/database_connection.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QStringList>

#include <algorithm>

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

// Every spelling of the prefix with its ASCII letters in either case: the texts that SQLite's
// LIKE takes for it. The fixed prefixes hold three letters at most.
QStringList caseSpellings(const QString &prefix)
{
    QStringList spellings{QString()};
    for (const QChar c : prefix) {
        const bool letter = c.unicode() < 128 && c.isLetter();
        QStringList next;
        for (const QString &start : std::as_const(spellings)) {
            next << start + (letter ? c.toUpper() : c);
            if (letter)
                next << start + c.toLower();
        }
        spellings = std::move(next);
    }
    return spellings;
}

// The value of a suffix of ASCII digits that fits a 64-bit integer once its leading zeros are
// dropped; 0, which never raises the highest, for anything else.
qint64 suffixValue(QByteArrayView suffix)
{
    if (suffix.isEmpty())
        return 0;
    for (const char c : suffix) {
        if (c < '0' || c > '9')
            return 0;
    }
    while (suffix.size() > 1 && suffix.front() == '0')
        suffix = suffix.sliced(1);
    constexpr QByteArrayView largest = "9223372036854775807";
    if (suffix.size() > largest.size() || (suffix.size() == largest.size() && suffix > largest))
        return 0;
    qint64 value = 0;
    for (const char c : suffix)
        value = value * 10 + (c - '0');
    return value;
}

} // namespace

qint64 DocumentNumbers::highestSuffix(DatabaseConnection &db, NumberedTable table,
                                      const QString &prefix)
{
    if (prefix.isEmpty())
        return 0;
    // The numbers that start with one spelling of the prefix form one range of the column's
    // unique index: from that spelling up to, not including, it with its last character raised.
    // The index tells letter cases apart, so each spelling is a range of its own (LIKE would
    // fold the case but walk the whole index). The suffixes are judged here rather than in SQL:
    // a day's numbers are a few hundred short texts.
    // A sale takes two numbers: the ranges of the day's prefixes and their statements are made
    // once a thread.
    thread_local QHash<QString, SqlArgs> boundsOf;
    auto found = boundsOf.constFind(prefix);
    if (found == boundsOf.cend()) {
        if (boundsOf.size() >= 16)
            boundsOf.clear(); // days gone by
        SqlArgs made;
        for (const QString &spelling : caseSpellings(prefix)) {
            QString upper = spelling;
            upper.back() = QChar(upper.back().unicode() + 1);
            made << spelling << upper;
        }
        found = boundsOf.insert(prefix, std::move(made));
    }
    const SqlArgs &bounds = *found;
    thread_local QHash<QPair<int, qsizetype>, QString> statements;
    QString &sql = statements[{int(table), bounds.size()}];
    if (sql.isEmpty()) {
        QStringList ranges;
        for (qsizetype i = 0; i < bounds.size(); i += 2)
            ranges << QStringLiteral("SELECT number FROM %1 WHERE number >= ? AND number < ?")
                          .arg(tableName(table));
        sql = ranges.join(QStringLiteral(" UNION ALL "));
    }
    Statement range = db.prepare(sql);
    range.bindAll(bounds);
    const qsizetype skip = prefix.toUtf8().size();
    qint64 highest = 0;
    while (range.step())
        highest = std::max(highest, suffixValue(range.utf8View(0).sliced(skip)));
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

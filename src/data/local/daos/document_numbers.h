#pragma once

#include <QString>

class DatabaseConnection;

// Document numbers: a kind prefix, the local date "yyMMdd" and a running part of at least three
// digits. Only the fixed tables below are ever named in SQL.
namespace DocumentNumbers {

enum class CountedTable { AccountStatements, Purchase, Productions, StockCards };
enum class NumberedTable { Orders, AccountStatements };

// Highest stored suffix after `prefix` (digits only, 64-bit); 0 when none is stored.
[[nodiscard]] qint64 highestSuffix(DatabaseConnection &db, NumberedTable table,
                                   const QString &prefix);
// Highest stored suffix after `prefix` plus one, padded to three digits.
[[nodiscard]] QString nextByHighestSuffix(DatabaseConnection &db, NumberedTable table,
                                          const QString &prefix);

// Rows of the table created within [start, end], both seconds included, deleted or not.
// Inclusive: a row at exactly 00:00:00 must count, or the next number repeats it.
[[nodiscard]] qint64 countCreatedBetween(DatabaseConnection &db, CountedTable table, qint64 start,
                                         qint64 end);

// prefix + date + [separator] + running part padded to three digits.
[[nodiscard]] QString compose(const QString &prefix, const QString &datePart, qint64 running,
                              bool slashBeforeRunning);

// prefix + today's date + [separator] + the rows of the table created today plus one. The date
// and the day counted come from one reading of the clock, so they agree across midnight.
[[nodiscard]] QString nextByDayCount(DatabaseConnection &db, CountedTable table,
                                     const QString &prefix, bool slashBeforeRunning);

} // namespace DocumentNumbers

/*
 * Stores signed money movements and derives balances, cash flow and history pages from them with
 * SQL at each call; no running total is kept here. Positive amounts are money in and negative ones
 * money out, and the totals, checks and pages skip statements marked deleted. Values reach the SQL
 * as bound arguments, so each list of arguments has to follow the order of the question marks.
 */
#include "data/local/daos/statement_dao.h"

#include "data/local/daos/dao_reads.h"
#include "data/local/daos/document_numbers.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"

#include <QStringList>

#include <algorithm>

using DaoReads::intOf;
using DaoReads::optionalInt;
using DaoReads::optionalText;
using DaoReads::textOf;

StatementDao::StatementDao(DatabaseContext &db)
    : m_db(db)
{}

void StatementDao::insertStatement(const AccountStatementsCompanion &statement)
{
    AccountStatementsTable().insert(m_db.connection(), statement);
}

void StatementDao::transfer(const AccountStatementsCompanion &outgoing,
                            const AccountStatementsCompanion &incoming)
{
    DatabaseConnection &connection = m_db.connection();
    // Both inserts share one transaction, so an error thrown by the second also undoes the first
    // and no account is left with half a transfer. The order matters too: the history breaks ties
    // by rowid, which lists the outgoing side first.
    connection.transaction([&] {
        const AccountStatementsTable statements;
        statements.insert(connection, outgoing);
        statements.insert(connection, incoming);
    });
}

qint64 StatementDao::seqToday(qint64 start, qint64 end) const
{
    return DocumentNumbers::countCreatedBetween(
        m_db.connection(), DocumentNumbers::CountedTable::AccountStatements, start, end);
}

qint64 StatementDao::lastSequence(qint64 start, qint64 end, const QString &prefix) const
{
    // The count alone falls short when stored numbers run ahead of it: with 3 statements in the
    // window but a highest suffix of 7 under prefix, the result is 7, so the next number does not
    // collide.
    return std::max(
        seqToday(start, end),
        DocumentNumbers::highestSuffix(m_db.connection(),
                                       DocumentNumbers::NumberedTable::AccountStatements, prefix));
}

qint64 StatementDao::accountBalance(const QString &accountId) const
{
    // SUM over no rows is NULL, which COALESCE turns into 0 for an account without statements.
    // Amounts carry their sign, so 500 and -120 give 380.
    return m_db.connection()
        .scalar(QStringLiteral("SELECT COALESCE(SUM(amount),0) AS b FROM account_statements"
                               " WHERE account = ? AND is_deleted != 1"),
                {accountId})
        .toInt();
}

qint64 StatementDao::totalCashBank() const
{
    // Sums the statements without joining accounts, so the state of an account row has no
    // influence. Both NULL and the empty string mean "no account" and are left out.
    return m_db.connection()
        .scalar(QStringLiteral("SELECT COALESCE(SUM(amount),0) AS b FROM account_statements"
                               " WHERE is_deleted != 1 AND account IS NOT NULL AND account != ''"))
        .toInt();
}

bool StatementDao::hasStatementsForAccount(const QString &accountId) const
{
    // EXISTS stops at the first match and yields 1 or 0, which is cheaper than counting.
    // Statements marked deleted do not make an account count as used.
    return m_db.connection()
               .scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM account_statements"
                                      " WHERE account = ? AND is_deleted != 1 LIMIT 1) AS used"),
                       {accountId})
               .toInt()
           == 1;
}

StatementDao::CashFlow StatementDao::cashFlow(qint64 from, qint64 to) const
{
    // One pass splits the amounts by sign: 100, -30 and -20 give income 100 and expense 50. The
    // minus in the second CASE is what makes expense positive.
    const std::optional<ResultRow> row = m_db.connection().selectOne(
        QStringLiteral("SELECT"
                       " COALESCE(SUM(CASE WHEN amount>0 THEN amount ELSE 0 END),0) AS income,"
                       " COALESCE(SUM(CASE WHEN amount<0 THEN -amount ELSE 0 END),0) AS expense"
                       " FROM account_statements WHERE is_deleted != 1 AND account IS NOT NULL"
                       " AND account != '' AND created_at BETWEEN ? AND ?"),
        {from, to});
    if (!row)
        return {};
    return CashFlow{.income = intOf(*row, "income"), .expense = intOf(*row, "expense")};
}

qint64 StatementDao::manualExpense(qint64 from, qint64 to) const
{
    // Unlike cashFlow(), this has no condition on account, so manual expenses without an account
    // are counted as well.
    return m_db.connection()
        .scalar(QStringLiteral("SELECT COALESCE(SUM(-amount),0) AS v FROM account_statements"
                               " WHERE is_deleted != 1 AND entity='Manual' AND amount<0"
                               " AND created_at BETWEEN ? AND ?"),
                {from, to})
        .toInt();
}

QList<StatementDao::HistoryRow>
StatementDao::pagedStatements(const std::optional<QString> &accountId, const QString &category,
                              std::optional<qint64> from, int offset, const QString &search,
                              std::optional<qint64> to) const
{
    // Conditions and arguments grow side by side: each question mark added to one needs its value
    // appended to the other at the same step, or later values bind to the wrong place.
    QStringList conditions{QStringLiteral("s.is_deleted != 1")};
    SqlArgs args;
    if (accountId) {
        conditions << QStringLiteral("s.account = ?");
        args << *accountId;
    } else {
        // Without a chosen account the page covers the same statements as totalCashBank(), those
        // bound to some account.
        conditions << QStringLiteral("s.account IS NOT NULL AND s.account != ''");
    }
    const QString term = search.trimmed();
    if (!term.isEmpty()) {
        conditions << QStringLiteral("(s.number LIKE ? OR s.description LIKE ?)");
        const QString pattern = QLatin1Char('%') + term + QLatin1Char('%');
        args << pattern << pattern;
    }
    if (from) {
        conditions << QStringLiteral("s.created_at >= ?");
        args << *from;
    }
    if (to) {
        conditions << QStringLiteral("s.created_at <= ?");
        args << *to;
    }
    // A zero amount is listed under income here, though it adds nothing to either side in
    // cashFlow().
    if (category == QLatin1StringView("income"))
        conditions << QStringLiteral("s.amount >= 0");
    else if (category == QLatin1StringView("expense"))
        conditions << QStringLiteral("s.amount < 0");
    // These go last because LIMIT and OFFSET close the statement. The offset counts rows, not
    // pages: the third page starts at 100.
    args << PageSize << offset;

    // The LEFT JOIN keeps a statement whose account row is missing, with no account name.
    const QString sql =
        QStringLiteral("SELECT s.amount AS amount, s.created_at AS created_at, s.number AS number,"
                       " s.description AS description, s.type AS type, a.name AS account_name"
                       " FROM account_statements s LEFT JOIN accounts a ON a.id = s.account"
                       " WHERE ")
        + conditions.join(QStringLiteral(" AND "))
        + QStringLiteral(" ORDER BY s.created_at DESC, s.rowid ASC LIMIT ? OFFSET ?");
    QList<HistoryRow> page;
    for (const ResultRow &row : m_db.connection().select(sql, args)) {
        page << HistoryRow{.amount = optionalInt(row, "amount"),
                           .createdAt = optionalInt(row, "created_at"),
                           .number = textOf(row, "number"),
                           .description = optionalText(row, "description"),
                           .type = optionalText(row, "type"),
                           .accountName = optionalText(row, "account_name")};
    }
    return page;
}

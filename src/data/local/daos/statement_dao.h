#pragma once

#include "data/local/tables/finance_tables.h"

#include <QList>
#include <QString>

#include <optional>

class DatabaseContext;

// The money movements of the cash and bank accounts: manual entries, transfers, balances, cash
// flow and the paged history. Statements without an account belong to no balance.
class StatementDao final
{
public:
    static constexpr int PageSize = 50;

    struct CashFlow
    {
        qint64 income = 0;
        qint64 expense = 0; // positive

        bool operator==(const CashFlow &) const = default;
    };

    // One line of the statement history.
    struct HistoryRow
    {
        std::optional<qint64> amount;
        std::optional<qint64> createdAt;
        QString number;
        std::optional<QString> description;
        std::optional<QString> type;
        std::optional<QString> accountName;

        bool operator==(const HistoryRow &) const = default;
    };

    explicit StatementDao(DatabaseContext &db);

    void insertStatement(const AccountStatementsCompanion &statement);
    // Both rows or neither, the outgoing one first.
    void transfer(const AccountStatementsCompanion &outgoing,
                  const AccountStatementsCompanion &incoming);
    // Statements created within [start, end], both ends included.
    [[nodiscard]] qint64 seqToday(qint64 start, qint64 end) const;
    // The running part the day has used so far: the day's count within [start, end], or the
    // highest suffix stored under prefix when that is higher (rows mirrored with another date).
    [[nodiscard]] qint64 lastSequence(qint64 start, qint64 end, const QString &prefix) const;

    [[nodiscard]] qint64 accountBalance(const QString &accountId) const;
    // Every statement bound to an account, deleted accounts included.
    [[nodiscard]] qint64 totalCashBank() const;
    [[nodiscard]] bool hasStatementsForAccount(const QString &accountId) const;
    // Money in and out of the accounts within [from, to]; transfers count on both sides.
    [[nodiscard]] CashFlow cashFlow(qint64 from, qint64 to) const;
    // Manual money out within [from, to], as a positive number.
    [[nodiscard]] qint64 manualExpense(qint64 from, qint64 to) const;
    // At most PageSize rows, newest first, rows of the same second in the order they were stored
    // (so that offset pages neither repeat nor skip the two sides of a transfer). category "income"
    // keeps amounts >= 0, "expense" < 0, anything else all; a blank search applies none.
    [[nodiscard]] QList<HistoryRow> pagedStatements(const std::optional<QString> &accountId,
                                                    const QString &category,
                                                    std::optional<qint64> from, int offset,
                                                    const QString &search,
                                                    std::optional<qint64> to) const;

private:
    DatabaseContext &m_db;
};

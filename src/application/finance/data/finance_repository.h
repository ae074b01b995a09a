#pragma once

#include "data/local/tables/finance_tables.h"
#include "application/finance/data/account_with_balance.h"
#include "domain/finance/statement_filter.h"
#include "application/common/data/write_support.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AccountDao;
class SettingDao;
class StatementDao;
class SyncRecorder;
struct SyncWriteOperation;

// The cash and bank accounts and their statements: account writes, manual entries and
// transfers with their numbers and sync records, the delete guard, and the local balances and
// history. Account ids handed to rename and delete may be cloud ids. Blocking; store failures
// reach the caller and leave nothing half written.
class FinanceRepository final
{
public:
    // recorder: none in lite.
    FinanceRepository(AccountDao &accounts, StatementDao &statements, SettingDao &settings,
                      std::shared_ptr<SyncRecorder> recorder);

    // The account and, above 0, its opening balance as a manual income, stored together.
    WriteResult addAccount(const QString &name, qint64 openingBalance, const QString &subtype);
    // One manual statement: +amount as income, -amount otherwise. No data-revision bump.
    WriteResult record(const QString &accountId, qint64 amount,
                       const std::optional<QString> &description, bool income);
    // Both sides or neither. No balance check and no data-revision bump.
    WriteResult transfer(qint64 amount, const QString &fromAccountId,
                         const std::optional<QString> &note, const QString &toAccountId);
    WriteResult renameAccount(const QString &accountId, const QString &name);
    // Throws AccountInUseException, writing nothing, while the account is in use.
    WriteResult removeAccount(const QString &accountId);
    // Why the account may not be deleted; none when it may. Reads local tables only.
    [[nodiscard]] std::optional<QString> accountDeleteBlockReason(const QString &accountId) const;

    // Every live local account by name with its local balance.
    [[nodiscard]] QList<AccountWithBalance> accountsWithBalance() const;
    // Every live statement that names an account, whatever the accounts table holds.
    [[nodiscard]] qint64 totalCashBank() const;
    // One page of at most 50 rows of the local history.
    [[nodiscard]] QList<StatementRow> pagedStatements(const StmtFilter &filter, int offset) const;

private:
    [[nodiscard]] QString localAccountId(const QString &id) const;
    [[nodiscard]] std::optional<QString> blockReason(const QString &localId) const;
    [[nodiscard]] QList<QString> nextNumbers(qint64 at, int count) const;
    [[nodiscard]] AccountStatementsCompanion
    statement(const QString &id, const QString &number, const QString &accountId, qint64 amount,
              bool moneyIn, qint64 at, const QString &entity,
              const std::optional<QString> &description) const;
    [[nodiscard]] bool queueAll(const QList<SyncWriteOperation> &operations) const;

    AccountDao &m_accounts;
    StatementDao &m_statements;
    SettingDao &m_settings;
    std::shared_ptr<SyncRecorder> m_recorder;
};

#pragma once

#include "data/local/tables/finance_tables.h"

#include <QList>
#include <QString>

#include <optional>

class DatabaseContext;

// The cash and bank accounts. Their balances live in StatementDao; a NULL is_deleted counts as
// not deleted.
class AccountDao final
{
public:
    explicit AccountDao(DatabaseContext &db);

    // Accounts not deleted, by name.
    [[nodiscard]] QList<Account> getAll() const;
    void createAccount(const AccountsCompanion &account);
    // The account and its opening statement together, or neither.
    void createWithOpening(const AccountsCompanion &account,
                           const std::optional<AccountStatementsCompanion> &opening);
    // Sets the name and the description; no description is written as NULL.
    void updateAccount(const QString &accountId, const QString &name,
                       const std::optional<QString> &description = std::nullopt);
    void softDelete(const QString &accountId);

private:
    DatabaseContext &m_db;
};

/*
 * Lists, inserts, changes and marks accounts through the table classes, on the connection of the
 * shared database context. Only creation with an opening statement writes to two tables, so only
 * it opens a transaction here.
 */
#include "data/local/daos/account_dao.h"

#include "data/local/daos/dao_writes.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"

AccountDao::AccountDao(DatabaseContext &db)
    : m_db(db)
{}

QList<Account> AccountDao::getAll() const
{
    // In SQL, NULL = 0 is not true, so the second test is what keeps rows with a NULL mark in the
    // list.
    return AccountsTable().select(m_db.connection(),
                                  QStringLiteral("(is_deleted = 0 OR is_deleted IS NULL)"
                                                 " ORDER BY name ASC"));
}

void AccountDao::createAccount(const AccountsCompanion &account)
{
    AccountsTable().insert(m_db.connection(), account);
}

void AccountDao::createWithOpening(const AccountsCompanion &account,
                                   const std::optional<AccountStatementsCompanion> &opening)
{
    DatabaseConnection &connection = m_db.connection();
    // Both inserts must stay inside this call, or a failure of the second would leave an account
    // without its opening.
    connection.transaction([&] {
        AccountsTable().insert(connection, account);
        if (opening)
            AccountStatementsTable().insert(connection, *opening);
    });
}

void AccountDao::updateAccount(const QString &accountId, const QString &name,
                               const std::optional<QString> &description)
{
    // A caller that changes only the name must pass the current description too, or it is
    // overwritten with NULL.
    AccountsTable().update(m_db.connection(),
                           AccountsCompanion{.name = name, .description = description},
                           QStringLiteral("id = ?"), {accountId});
}

void AccountDao::softDelete(const QString &accountId)
{
    DaoWrites::softDeleteById<AccountsTable>(m_db.connection(), accountId);
}

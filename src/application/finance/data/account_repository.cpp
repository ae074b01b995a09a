/*
 * Passes account reads straight to the DAO, which must outlive this object.
 */
#include "application/finance/data/account_repository.h"

#include "data/local/daos/account_dao.h"

AccountRepository::AccountRepository(AccountDao &dao)
    : m_dao(dao)
{}

QList<Account> AccountRepository::getAll() const
{
    return m_dao.getAll();
}

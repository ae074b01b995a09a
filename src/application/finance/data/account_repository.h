#pragma once

#include "data/local/tables/finance_tables.h"

#include <QList>

class AccountDao;

// The live local accounts, the list every account picker shows offline.
class AccountRepository final
{
public:
    explicit AccountRepository(AccountDao &dao);

    // Live accounts by name.
    [[nodiscard]] QList<Account> getAll() const;

private:
    AccountDao &m_dao;
};

#pragma once

#include "data/local/tables/finance_tables.h"

// An account with the sum of its live statements, in whole rupiah.
struct AccountWithBalance
{
    Account account{};
    qint64 balance = 0;

    bool operator==(const AccountWithBalance &) const = default;
};

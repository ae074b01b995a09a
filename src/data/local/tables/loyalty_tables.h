#pragma once

#include "data/local/table_macros.h"

// Caches of the server's programme and accounts, the ledger shape and the checkout journal.
BD_TABLE_LoyaltyPrograms(BD_DECLARE_TABLE) BD_TABLE_LoyaltyAccounts(BD_DECLARE_TABLE)
    BD_TABLE_LoyaltyTransactions(BD_DECLARE_TABLE) BD_TABLE_LoyaltyCheckouts(BD_DECLARE_TABLE)

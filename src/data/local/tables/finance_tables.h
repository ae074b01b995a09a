#pragma once

#include "data/local/table_macros.h"

// accounts: cash and bank accounts; account_statements: the money movements on them.
BD_TABLE_Accounts(BD_DECLARE_TABLE) BD_TABLE_AccountStatements(BD_DECLARE_TABLE)

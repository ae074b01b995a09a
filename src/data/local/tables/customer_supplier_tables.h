#pragma once

#include "data/local/table_macros.h"

// The business's customers and suppliers.
BD_TABLE_Customers(BD_DECLARE_TABLE) BD_TABLE_Suppliers(BD_DECLARE_TABLE)

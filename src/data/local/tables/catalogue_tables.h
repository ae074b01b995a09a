#pragma once

#include "data/local/table_macros.h"

// products, their items (variants and raw materials) and categories.
BD_TABLE_Products(BD_DECLARE_TABLE) BD_TABLE_Items(BD_DECLARE_TABLE)
    BD_TABLE_Categories(BD_DECLARE_TABLE)

#pragma once

#include "data/local/table_macros.h"

// Purchase documents and their lines.
BD_TABLE_Purchase(BD_DECLARE_TABLE) BD_TABLE_PurchaseItems(BD_DECLARE_TABLE)

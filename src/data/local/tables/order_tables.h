#pragma once

#include "data/local/table_macros.h"

// The head of every order, its lines and its attached files.
BD_TABLE_Orders(BD_DECLARE_TABLE) BD_TABLE_OrderItems(BD_DECLARE_TABLE)
    BD_TABLE_OrderAttachments(BD_DECLARE_TABLE)

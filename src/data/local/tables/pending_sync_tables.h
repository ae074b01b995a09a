#pragma once

#include "data/local/table_macros.h"

// The sync writes of local changes not yet known to be queued in the sync database's outbox,
// written in the same transaction as the change.
BD_TABLE_PendingSyncWrites(BD_DECLARE_TABLE)

    // The key ("local_id") each stock row of this till went out with, written in the row's own
    // transaction: what tells the stock mirror a pulled row is the till's own when the sync
    // database has lost its pair.
    BD_TABLE_StockSyncKeys(BD_DECLARE_TABLE)

    // The steps of the upkeep a file of an earlier version owes, which need the sync
    // database beside it: recorded with the table a step fills, settled by its owner.
    BD_TABLE_UpkeepOwed(BD_DECLARE_TABLE)

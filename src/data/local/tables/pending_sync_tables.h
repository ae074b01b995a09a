#pragma once

#include "data/local/table_macros.h"

// The sync writes of local changes not yet known to be queued in the sync database's outbox,
// written in the same transaction as the change.
BD_TABLE_PendingSyncWrites(BD_DECLARE_TABLE)

    // The key ("local_id") each stock row of this till went out with, written in the row's own
    // transaction: what tells the stock mirror a pulled row is the till's own when the sync
    // database has lost its pair.
    BD_TABLE_StockSyncKeys(BD_DECLARE_TABLE)

    // The steps of the upkeep that need the sync database beside the file and that this file
    // has run; a file owes every other (SchemaUpkeep::owes).
    BD_TABLE_UpkeepDone(BD_DECLARE_TABLE)

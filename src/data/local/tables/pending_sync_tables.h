#pragma once

#include "data/local/table_macros.h"

// The sync writes of local changes not yet known to be queued in the sync database's outbox,
// written in the same transaction as the change.
BD_TABLE_PendingSyncWrites(BD_DECLARE_TABLE)

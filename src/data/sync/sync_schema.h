#pragma once

class DatabaseConnection;

// The five tables of the sync database and the steps that bring any earlier file to them.
namespace SyncSchema {

inline constexpr int version = 3;

// The open hook of the sync database. A file without a stored version gets the five tables; an
// older file its upgrade steps (version 1: branch_item_prices; versions 1 and 2: the column
// next_attempt_at, with every pending entry made due at once with no attempts counted). The
// creation or upgrade and the new version are one transaction. Then, at every open, a file with
// an outbox gets the cloud-id index and the columns next_attempt_at and checkout_id when they
// are missing.
// Throws DatabaseException.
void migrate(DatabaseConnection &db);

} // namespace SyncSchema

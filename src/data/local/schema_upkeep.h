#pragma once

#include <QString>
#include <QStringList>

class DatabaseConnection;

// Brings a main database file of any earlier release to the current schema. Every step adds only
// what is missing, so the pass runs at every open.
namespace SchemaUpkeep {

// The migration run when the connection opens: nothing for a file without a stored version,
// the help tables (below version 2) and the pass for any other version than the current one,
// then foreign keys on and the pass again; the current version is stored only when all of it
// succeeded. Throws DatabaseException; what ran before the failure stays committed.
void migrate(DatabaseConnection &db);

// The repair pass. Does nothing to a file without the table "purchase". A unique index that the
// rows already break is left out (the next open tries again); any other failure throws.
void ensureSchema(DatabaseConnection &db);

// The pass's statements that mend rows, in the order it runs them: the two item role repairs
// and the order branch back-fill.
[[nodiscard]] QStringList rowRepairs();

// The step that fills stock_sync_keys from what the till holds of its sends in both databases
// (StockSyncKeys::fillOwed), for the rows a version that kept no keys, or not all of them, made.
inline constexpr const char *stockKeysStep = "stock_sync_keys";

// Whether the file owes the step: every file does that has not run it (upkeep_done), so a file
// of any earlier version, or one whose list was damaged, runs it once; a file made whole by this
// version has run every step. The step is safe to run again.
[[nodiscard]] bool owes(DatabaseConnection &db, const char *step);
// The step done: run by its owner in the transaction that does it.
void settle(DatabaseConnection &db, const char *step);

[[nodiscard]] bool tableExists(DatabaseConnection &db, const QString &table);
[[nodiscard]] bool columnExists(DatabaseConnection &db, const QString &table,
                                const QString &column);

} // namespace SchemaUpkeep

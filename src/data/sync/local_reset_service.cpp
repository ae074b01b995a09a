#include "data/sync/local_reset_service.h"

#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/local_wipe_tables.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/local/schema_upkeep.h"
#include "data/sync/sync_store.h"

LocalResetService::LocalResetService(DatabaseContext &db, SyncStore &syncStore)
    : m_db(db)
    , m_syncStore(syncStore)
{}

void LocalResetService::wipeAll()
{
    DatabaseConnection &connection = m_db.connection();
    // The check and the wipe share one transaction, so no checkout can land between them: an
    // order whose loyalty result is unknown must never be wiped.
    connection.transaction([&] {
        assertLoyaltySettled(m_db);
        connection.execute(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
        const auto emptyTable = [&connection](TableName table) {
            connection.execute(
                QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1StringView(table.sql())));
        };
        for (const TableName table : LocalWipe::businessTables)
            emptyTable(table);
        for (const TableName table :
             {Tables::OrderAttachments, Tables::LoyaltyCheckouts, Tables::LoyaltyTransactions,
              Tables::LoyaltyAccounts, Tables::LoyaltyPrograms, Tables::JobStatusLogs,
              Tables::PendingSyncWrites, Tables::StockSyncKeys, Tables::UpkeepDone})
            emptyTable(table);
        // With the ledger and its keys gone, no key is owed.
        SchemaUpkeep::settle(connection, SchemaUpkeep::stockKeysStep);
    });
    m_syncStore.clearAllSyncData();
}

int LocalResetService::shopRecordCount() const
{
    return static_cast<int>(
        m_db.connection()
            .scalar(QStringLiteral(
                "SELECT (SELECT COUNT(*) FROM orders) + (SELECT COUNT(*) FROM purchase)"
                " + (SELECT COUNT(*) FROM productions) + (SELECT COUNT(*) FROM products)"
                " + (SELECT COUNT(*) FROM customers) + (SELECT COUNT(*) FROM suppliers)"))
            .toInt());
}

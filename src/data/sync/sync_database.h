#pragma once

#include "data/local/database_connection.h"
#include "data/sync/sync_schema.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace SyncDatabaseFile {
inline constexpr char fileName[] = "brindo_sync.db";
} // namespace SyncDatabaseFile

// The sync database's connection. Nothing happens until its first statement, which asks
// folder() for the application-support folder (the main database's), creates it when missing
// and opens "brindo_sync.db" there. A failure of these steps is kept by the connection.
[[nodiscard]] std::unique_ptr<DatabaseConnection>
openSyncConnection(std::function<QString()> folder);
[[nodiscard]] std::unique_ptr<DatabaseConnection> openSyncConnection();

// The bookkeeping of the cloud sync, apart from the business data: the outbox, the pull
// watermarks, the id map, the migration markers and the branch prices. The first statement on
// connection() opens the file and brings it to schemaVersion. Statements may come from any
// thread but the GUI thread; they run one after another.
class SyncDatabase final
{
public:
    static constexpr int schemaVersion = SyncSchema::version;

    explicit SyncDatabase(std::unique_ptr<DatabaseConnection> connection);
    // The file "brindo_sync.db" in folder.
    explicit SyncDatabase(const QString &folder);
    ~SyncDatabase();
    SyncDatabase(const SyncDatabase &) = delete;
    SyncDatabase &operator=(const SyncDatabase &) = delete;

    [[nodiscard]] DatabaseConnection &connection() { return *m_connection; }

    // Runs body in one transaction (a savepoint when nested); a throw rolls it back.
    template<typename Body>
    auto transaction(Body &&body)
    {
        return m_connection->transaction(std::forward<Body>(body));
    }

    // Waits for the running statement, then closes the file; later statements throw.
    void close();

private:
    std::unique_ptr<DatabaseConnection> m_connection;
};

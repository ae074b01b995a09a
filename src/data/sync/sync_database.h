#pragma once

#include "data/local/database_connection.h"
#include "data/sync/sync_schema.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace SyncDatabaseFile {
inline constexpr char fileName[] = "brindo_sync.db";
// What a damaged file is renamed with, before the time it was set aside.
inline constexpr char damagedTag[] = ".damaged-";

// A damaged sync database kept beside its replacement.
struct SetAside
{
    QString fileName;
    qint64 at = 0; // unix seconds, from the name

    bool operator==(const SetAside &) const = default;
};

// The newest damaged file kept in folder; none when there is none.
[[nodiscard]] std::optional<SetAside> newestSetAside(const QString &folder);
} // namespace SyncDatabaseFile

// The sync database's connection. Nothing happens until its first statement, which asks
// folder() for the application-support folder (the main database's), creates it when missing
// and opens "brindo_sync.db" there. A file there whose header or schema cannot be read is first
// set aside beside it (kept) and a new one made: the writes it held are still kept in the main
// database until the cloud has them. A failure of these steps is kept by the connection.
[[nodiscard]] std::unique_ptr<DatabaseConnection>
openSyncConnection(std::function<QString()> folder);

// The bookkeeping of the cloud sync, apart from the business data: the outbox, the pull
// watermarks, the id map, the migration markers and the branch prices. The first statement on
// connection() opens the file and brings it to schemaVersion. Statements may come from any
// thread but the GUI thread; they run one after another.
class SyncDatabase final
{
public:
    static constexpr int schemaVersion = SyncSchema::version;

    // A database without a file of its own (in memory, for tests): never set aside.
    explicit SyncDatabase(std::unique_ptr<DatabaseConnection> connection);
    // The file "brindo_sync.db" in the folder that folder() gives at the first statement.
    explicit SyncDatabase(std::function<QString()> folder);
    // The same in a folder known now.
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

    // Whether a statement found the file damaged since it was opened.
    [[nodiscard]] bool isDamaged() const { return m_connection->damageSeen(); }
    // When a statement found the file damaged: closes it once the running statement has
    // ended, keeps it beside under a name of its own and lets the next statement make a new
    // one. Answers the name it was kept under; none when nothing was found or the database has
    // no file. Throws AppException when the file cannot be moved (it stays in use, damaged).
    std::optional<QString> setAsideIfDamaged();
    // The newest damaged file set aside beside this one; none for a database without a file.
    [[nodiscard]] std::optional<SyncDatabaseFile::SetAside> newestSetAside() const;

    // Waits for the running statement, then closes the file; later statements throw.
    void close();

private:
    SyncDatabase(std::unique_ptr<DatabaseConnection> connection, std::function<QString()> folder);

    std::function<QString()> m_folder;
    std::unique_ptr<DatabaseConnection> m_connection;
};

#include "data/sync/sync_database.h"

#include "data/local/app_support_folder.h"

#include <QDir>

std::unique_ptr<DatabaseConnection> openSyncConnection(std::function<QString()> folder)
{
    return std::make_unique<DatabaseConnection>([folder = std::move(folder)] {
        const QString dir = folder();
        // A folder that cannot be made shows up as a failed open.
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(QString::fromLatin1(SyncDatabaseFile::fileName));
        DatabaseConnection::discardOrphanedLogs(path);
        return path;
    });
}

std::unique_ptr<DatabaseConnection> openSyncConnection()
{
    return openSyncConnection(resolveAppSupportFolder);
}

SyncDatabase::SyncDatabase(std::unique_ptr<DatabaseConnection> connection)
    : m_connection(std::move(connection))
{
    m_connection->setOpenHook(&SyncSchema::migrate);
    m_connection->forbidGuiThread();
}

SyncDatabase::SyncDatabase(const QString &folder)
    : SyncDatabase(openSyncConnection([folder] { return folder; }))
{}

SyncDatabase::~SyncDatabase() = default;

void SyncDatabase::close()
{
    m_connection->close();
}

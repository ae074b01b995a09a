#include "data/sync/sync_database.h"

#include "foundation/utils/app_exception.h"
#include "data/local/app_support_folder.h"
#include "data/local/open_connection.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString syncDatabasePathIn(const QString &folder)
{
    return QDir(folder).filePath(QString::fromLatin1(SyncDatabaseFile::fileName));
}

QString syncDamagedTag()
{
    return QString::fromLatin1(SyncDatabaseFile::damagedTag);
}

// Whether SQLite cannot read the file's header or schema; a file it cannot open at all for
// another reason (locked, unreadable) is no proof of damage and goes on to the open.
bool syncFileUnreadable(const QString &path)
{
    try {
        AppDatabaseFile::checkReadable(path);
    } catch (const DatabaseDamagedException &) {
        return true;
    } catch (const AppException &) {
        return false;
    }
    return false;
}

} // namespace

std::optional<SyncDatabaseFile::SetAside> SyncDatabaseFile::newestSetAside(const QString &folder)
{
    static const QRegularExpression stamped(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(QString::fromLatin1(fileName) + syncDamagedTag())
        + QStringLiteral("([0-9]{8}-[0-9]{6})(-[0-9]+)?")));
    std::optional<SetAside> newest;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch match = stamped.match(name);
        if (!match.hasMatch())
            continue;
        const QDateTime at =
            QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        if (!at.isValid())
            continue;
        const SetAside found{name, at.toSecsSinceEpoch()};
        // Names of one second sort by their counter: the later name is the newer.
        if (!newest || found.at >= newest->at)
            newest = found;
    }
    return newest;
}

std::unique_ptr<DatabaseConnection> openSyncConnection(std::function<QString()> folder)
{
    return std::make_unique<DatabaseConnection>([folder = std::move(folder)] {
        const QString dir = folder();
        // A folder that cannot be made shows up as a failed open.
        QDir().mkpath(dir);
        const QString path = syncDatabasePathIn(dir);
        DatabaseConnection::discardOrphanedLogs(path);
        if (QFileInfo(path).size() > 0 && syncFileUnreadable(path)) {
            try {
                (void)DatabaseConnection::setAside(path, syncDamagedTag());
            } catch (const AppException &) {
                // Opened as it is: the first statement finds it damaged, and the next repair
                // tries again.
            }
        }
        return path;
    });
}

SyncDatabase::SyncDatabase(std::unique_ptr<DatabaseConnection> connection,
                           std::function<QString()> folder)
    : m_folder(std::move(folder))
    , m_connection(std::move(connection))
{
    m_connection->setOpenHook(&SyncSchema::migrate);
    m_connection->forbidGuiThread();
}

SyncDatabase::SyncDatabase(std::unique_ptr<DatabaseConnection> connection)
    : SyncDatabase(std::move(connection), {})
{}

SyncDatabase::SyncDatabase(std::function<QString()> folder)
    : SyncDatabase(openSyncConnection(folder), folder)
{}

SyncDatabase::SyncDatabase(const QString &folder)
    : SyncDatabase(std::function<QString()>([folder] { return folder; }))
{}

SyncDatabase::~SyncDatabase() = default;

std::optional<QString> SyncDatabase::setAsideIfDamaged()
{
    if (!m_folder || !m_connection->damageSeen())
        return std::nullopt;
    std::optional<QString> kept;
    m_connection->reopen([&] {
        const QString path = syncDatabasePathIn(m_folder());
        if (QFileInfo::exists(path))
            kept = QFileInfo(DatabaseConnection::setAside(path, syncDamagedTag())).fileName();
    });
    return kept;
}

std::optional<SyncDatabaseFile::SetAside> SyncDatabase::newestSetAside() const
{
    if (!m_folder)
        return std::nullopt;
    return SyncDatabaseFile::newestSetAside(m_folder());
}

void SyncDatabase::close()
{
    m_connection->close();
}

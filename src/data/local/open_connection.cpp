#include "data/local/open_connection.h"

#include "foundation/utils/app_exception.h"
#include "data/local/app_support_folder.h"
#include "data/local/database_connection.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sqlite3.h>

#include <memory>
#include <utility>

namespace {

struct HandleCloser
{
    void operator()(sqlite3 *handle) const { sqlite3_close_v2(handle); }
};
using Handle = std::unique_ptr<sqlite3, HandleCloser>;

// The file opened for reading and writing but never created.
Handle openExisting(const QString &path, int &rc)
{
    sqlite3 *raw = nullptr;
    rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Handle handle(raw);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(raw, 1);
        sqlite3_busy_timeout(raw, DatabaseConnection::busyTimeoutMs);
    }
    return handle;
}

// True for an empty file and for a database without a single table; false for anything else,
// a file SQLite cannot read included (that one is for the integrity check to judge).
bool holdsNoTable(const QString &path)
{
    if (QFileInfo(path).size() == 0)
        return true;
    int rc = SQLITE_OK;
    const Handle db = openExisting(path, rc);
    if (rc != SQLITE_OK)
        return false;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1,
                           &stmt, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    const bool none = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int64(stmt, 0) == 0;
    sqlite3_finalize(stmt);
    return none;
}

} // namespace

DatabaseDamagedException::DatabaseDamagedException(const QString &path, const QString &finding)
    : AppException(QStringLiteral("Data toko di perangkat ini rusak dan tidak dapat dibuka."))
    , m_path(path)
    , m_finding(finding)
{}

DatabaseReadOnlyException::DatabaseReadOnlyException(const QString &path)
    : AppException(QStringLiteral("Berkas data Brindo hanya bisa dibaca, jadi transaksi dan "
                                  "perubahan tidak dapat disimpan. Izinkan Brindo menulis ke "
                                  "berkas ini dan foldernya, lalu coba lagi."))
    , m_path(path)
{}

namespace {

Handle openForCheck(const QString &path)
{
    int rc = SQLITE_OK;
    Handle db = openExisting(path, rc);
    if (rc != SQLITE_OK) {
        throw AppException(
            QStringLiteral("Cannot open %1: %2")
                .arg(QDir::toNativeSeparators(path), QString::fromUtf8(sqlite3_errstr(rc))));
    }
    // SQLite falls back to reading only when the file refuses a write, and says so only here.
    if (sqlite3_db_readonly(db.get(), "main") == 1)
        throw DatabaseReadOnlyException(path);
    return db;
}

} // namespace

// The check's handle, open to IntegrityCheckStop::stop() while the check runs.
class IntegrityCheckRun final
{
public:
    IntegrityCheckRun(IntegrityCheckStop *stop, sqlite3 *db)
        : m_stop(stop)
    {
        if (!m_stop)
            return;
        std::lock_guard lock(m_stop->m_mutex);
        // SQLite forgets an interrupt that comes before the first statement runs.
        if (m_stop->m_stopped)
            throw AppException(QStringLiteral("The check was stopped"));
        m_stop->m_running = db;
    }
    ~IntegrityCheckRun()
    {
        if (!m_stop)
            return;
        std::lock_guard lock(m_stop->m_mutex);
        m_stop->m_running = nullptr;
    }
    IntegrityCheckRun(const IntegrityCheckRun &) = delete;
    IntegrityCheckRun &operator=(const IntegrityCheckRun &) = delete;

private:
    IntegrityCheckStop *m_stop;
};

void IntegrityCheckStop::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    if (m_running)
        sqlite3_interrupt(m_running);
}

namespace {

// Runs `check`, a statement whose first row's first column is "ok" for a sound file, and
// throws as checkIntegrity() describes.
void runCheck(const QString &path, const char *check, IntegrityCheckStop *stop = nullptr)
{
    int rc = SQLITE_OK;
    const Handle db = openForCheck(path);
    // Let go of before the handle closes.
    const IntegrityCheckRun run(stop, db.get());
    sqlite3_stmt *stmt = nullptr;
    rc = sqlite3_prepare_v2(db.get(), check, -1, &stmt, nullptr);
    QString finding;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            finding =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK && finding.isEmpty())
        finding = QString::fromUtf8(sqlite3_errmsg(db.get()));
    sqlite3_finalize(stmt);
    const int primary = rc & 0xff;
    if (rc != SQLITE_OK && primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) {
        // Locked, unreadable or the like: no verdict on the file itself.
        throw AppException(
            QStringLiteral("Cannot check %1: %2").arg(QDir::toNativeSeparators(path), finding));
    }
    if (finding != QLatin1String("ok"))
        throw DatabaseDamagedException(path, finding);
}

} // namespace

void AppDatabaseFile::checkWritable(const QString &path)
{
    (void)openForCheck(path);
}

void AppDatabaseFile::checkIntegrity(const QString &path, IntegrityCheckStop *stop)
{
    runCheck(path, "PRAGMA quick_check", stop);
}

void AppDatabaseFile::checkReadable(const QString &path)
{
    runCheck(path, "SELECT CASE WHEN count(*) >= 0 THEN 'ok' END FROM sqlite_schema");
}

void AppDatabaseFile::checkSchema(const QString &path)
{
    // Counting the schema's rows reads the header and every schema page, and nothing else.
    runCheck(path, "SELECT CASE WHEN count(*) > 0 THEN 'ok' ELSE 'no tables' END "
                   "FROM sqlite_schema");
}

namespace {

QString uncleanMarkOf(const QString &path)
{
    return path + QStringLiteral("-unchecked");
}

} // namespace

bool AppDatabaseFile::leftUnclean(const QString &path)
{
    return QFileInfo(path + QStringLiteral("-wal")).size() > 0 || wholeCheckOwed(path);
}

void AppDatabaseFile::markUnclean(const QString &path)
{
    if (wholeCheckOwed(path))
        return;
    // Written under a temporary name, flushed and renamed, so the mark is there or not at all.
    QSaveFile mark(uncleanMarkOf(path));
    if (!mark.open(QIODevice::WriteOnly) || !mark.commit()) {
        throw AppException(
            QStringLiteral("Cannot write %1: %2")
                .arg(QDir::toNativeSeparators(uncleanMarkOf(path)), mark.errorString()));
    }
}

bool AppDatabaseFile::wholeCheckOwed(const QString &path)
{
    return QFileInfo::exists(uncleanMarkOf(path));
}

void AppDatabaseFile::clearUncleanMark(const QString &path)
{
    QFile::remove(uncleanMarkOf(path));
}

bool AppDatabaseFile::installTemplate(const QString &path)
{
    if (QFileInfo::exists(path)) {
        if (!holdsNoTable(path))
            return false;
        (void)DatabaseConnection::setAside(path, QStringLiteral(".empty-"));
    }
    // A log left from a database that is gone would be replayed into the fresh copy.
    DatabaseConnection::discardOrphanedLogs(path);
    // A folder that cannot be made shows up as a failed write below.
    QDir().mkpath(QFileInfo(path).absolutePath());

    QFile source(QString::fromLatin1(templateResource));
    if (!source.open(QIODevice::ReadOnly)) {
        throw AppException(
            QStringLiteral("Unable to load asset: %1").arg(QString::fromLatin1(templateResource)));
    }
    const QByteArray bytes = source.readAll();

    // QSaveFile writes a temporary file, syncs it to the device and renames it on commit.
    const QString partial = path + QStringLiteral(".part");
    QSaveFile out(partial);
    // The shop's books are for its owner's account only.
    if (!out.open(QIODevice::WriteOnly)
        || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || out.write(bytes) != bytes.size() || !out.commit()) {
        throw AppException(QStringLiteral("Cannot write %1: %2")
                               .arg(QDir::toNativeSeparators(path), out.errorString()));
    }
    // QFile::rename refuses an existing target, so a file that appeared meanwhile is kept.
    QFile finished(partial);
    if (!finished.rename(path)) {
        const QString reason = finished.errorString();
        QFile::remove(partial);
        if (QFileInfo::exists(path))
            return false;
        throw AppException(
            QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason));
    }
    return true;
}

std::unique_ptr<DatabaseConnection> openConnection(std::function<QString()> folder)
{
    return std::make_unique<DatabaseConnection>([folder = std::move(folder)] {
        const QString path =
            QDir(folder()).filePath(QString::fromLatin1(AppDatabaseFile::fileName));
        AppDatabaseFile::installTemplate(path);
        AppDatabaseFile::checkWritable(path);
        return path;
    });
}

std::unique_ptr<DatabaseConnection> openConnection()
{
    return openConnection(resolveAppSupportFolder);
}

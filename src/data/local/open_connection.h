#pragma once

#include "foundation/utils/app_exception.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class DatabaseConnection;
struct sqlite3;

// Ends a running whole-file check from another thread (the application quitting): the check
// stops at once and gives no verdict. A check started after stop() ends before it reads.
class IntegrityCheckStop final
{
public:
    void stop();

private:
    friend class IntegrityCheckRun;
    std::mutex m_mutex;
    sqlite3 *m_running = nullptr;
    bool m_stopped = false;
};

namespace AppDatabaseFile {

inline constexpr char fileName[] = "brindo.db";
inline constexpr char templateResource[] = ":/assets/sqlite_db_files/brindo-100.db";

// Copies the template database to path when no file is there, or when the file there is empty
// or holds no table (a start that died before the first copy, or a file some tool left behind):
// that file is kept aside under a new name with its journal, never overwritten. Any other file
// is left as it is. The bytes go to a temporary name in the same folder (readable by the owner
// only), are flushed to the device and then renamed, so an interrupted first start leaves no
// half-written database behind. The folder is created first (a failure there shows in the
// write). Returns true when it copied; throws AppException when the template cannot be read or
// a file cannot be written or moved.
bool installTemplate(const QString &path);

// Runs SQLite's quick check over the file; throws DatabaseReadOnlyException when the file
// cannot be written, DatabaseDamagedException when the check fails (the file is not written to)
// and AppException when the file cannot be opened at all, or the check was stopped.
void checkIntegrity(const QString &path, IntegrityCheckStop *stop = nullptr);

// Reads the file's header and schema only; throws as checkIntegrity() does.
void checkSchema(const QString &path);
// The same read, which a file without tables passes (a database not set up yet): for the files
// beside the main database.
void checkReadable(const QString &path);

// Whether the last session left the file without folding its write-ahead log back in (a crash,
// a power cut, or an instance still running), or a start since then has not finished checking
// the whole file: a "-wal" file holding frames, or the mark of markUnclean(), lies beside it.
[[nodiscard]] bool leftUnclean(const QString &path);

// Leaves the mark beside the file, flushed to the device, before anything folds the log in:
// the whole-file check is owed until clearUncleanMark(). Throws AppException when it cannot be
// written.
void markUnclean(const QString &path);
// Whether the mark lies beside the file.
[[nodiscard]] bool wholeCheckOwed(const QString &path);
void clearUncleanMark(const QString &path);

// Throws DatabaseReadOnlyException when SQLite can open the file for reading only.
void checkWritable(const QString &path);

} // namespace AppDatabaseFile

// The main database file failed its integrity check; nothing was written to it.
class DatabaseDamagedException final : public AppException
{
public:
    DatabaseDamagedException(const QString &path, const QString &finding);

    [[nodiscard]] QString path() const { return m_path; }
    // What the check reported first.
    [[nodiscard]] QString finding() const { return m_finding; }

private:
    QString m_path;
    QString m_finding;
};

// The main database file can be read but not written (its permissions, a read-only folder or
// medium): found before the first write would fail.
class DatabaseReadOnlyException final : public AppException
{
public:
    explicit DatabaseReadOnlyException(const QString &path);

    [[nodiscard]] QString path() const { return m_path; }

private:
    QString m_path;
};

// The main database's connection. Nothing happens until its first statement, which asks
// folder() for the application-support folder, installs the template as "brindo.db" there when
// the file is missing, makes sure it can be written and opens it. A failure of these steps is
// kept by the connection.
[[nodiscard]] std::unique_ptr<DatabaseConnection> openConnection(std::function<QString()> folder);
[[nodiscard]] std::unique_ptr<DatabaseConnection> openConnection();

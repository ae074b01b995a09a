#include "data/local/database_connection.h"

#include "foundation/utils/app_exception.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

// Idle prepared statements kept per connection; past this the least recently used is finalized.
constexpr int StatementCacheSize = 128;

// Settings of every connection to a file, before its first statement.
// - journal_mode WAL with synchronous FULL: a commit appends its pages to the log and syncs once
//   (a rollback journal syncs the journal and the file), readers never block the writer, and a
//   committed sale still survives power loss. The mode is stored in the file, so a template or
//   backup copied in without its log opens the same way.
// - The page cache and memory-mapped reads keep SQLite's defaults: a larger cache or a mapping
//   makes every write transaction slower (pages are faulted in and copied), which the till
//   feels on each sale, and the whole-ledger reads measured no faster with them.
// - recursive_triggers: a row that INSERT OR REPLACE removes goes through the delete triggers
//   only with it, and the stock totals those triggers keep must lose the replaced row.
void configureFile(sqlite3 *handle)
{
    static constexpr const char *Pragmas[] = {
        "PRAGMA journal_mode = WAL",
        "PRAGMA synchronous = FULL",
        "PRAGMA recursive_triggers = ON",
    };
    for (const char *pragma : Pragmas) {
        const int rc = sqlite3_exec(handle, pragma, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            throw DatabaseException(QString::fromUtf8(sqlite3_errmsg(handle)), rc & 0xff,
                                    sqlite3_extended_errcode(handle));
        }
    }
}

bool isDamageCode(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool onGuiThread()
{
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

} // namespace

DatabaseException::DatabaseException(const QString &message, int code, int extendedCode)
    : AppException(Fault{}, message)
    , m_code(code)
    , m_extendedCode(extendedCode)
{}

bool DatabaseException::isConstraintViolation() const
{
    return m_code == SQLITE_CONSTRAINT;
}

bool DatabaseException::isUniqueViolation() const
{
    return m_extendedCode == SQLITE_CONSTRAINT_UNIQUE;
}

Statement::Statement(DatabaseConnection &db, sqlite3_stmt *stmt, QString sql,
                     std::unique_lock<std::recursive_mutex> lock)
    : m_lock(std::move(lock))
    , m_db(&db)
    , m_stmt(stmt)
    , m_sql(std::move(sql))
{}

Statement::Statement(Statement &&other) noexcept
    : m_lock(std::move(other.m_lock))
    , m_db(other.m_db)
    , m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_sql(std::move(other.m_sql))
    , m_columns(std::move(other.m_columns))
{}

Statement::~Statement()
{
    if (!m_stmt)
        return;
    m_db->recycle(m_sql, m_stmt);
    const CommittedChanges changed = m_db->takeCommitted();
    if (m_lock.owns_lock())
        m_lock.unlock();
    if (!changed.isEmpty())
        m_db->reportChanges(changed);
}

Statement &Statement::bind(int index, const SqlValue &value)
{
    int rc = SQLITE_OK;
    switch (value.type()) {
    case SqlValue::Type::Null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case SqlValue::Type::Integer:
        rc = sqlite3_bind_int64(m_stmt, index, value.toInt());
        break;
    case SqlValue::Type::Real:
        rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
        break;
    case SqlValue::Type::Text: {
        const QByteArray utf8 = value.toText().toUtf8();
        rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        m_db->fail(rc);
    return *this;
}

Statement &Statement::bindAll(const SqlArgs &args)
{
    if (args.size() != sqlite3_bind_parameter_count(m_stmt)) {
        throw DatabaseException(QStringLiteral("%1 values given for %2 parameters")
                                    .arg(args.size())
                                    .arg(sqlite3_bind_parameter_count(m_stmt)),
                                SQLITE_RANGE, SQLITE_RANGE);
    }
    for (int i = 0; i < int(args.size()); ++i)
        bind(i + 1, args.at(i));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db->fail(rc);
}

int Statement::exec()
{
    while (step()) {
    }
    return sqlite3_changes(m_db->m_handle);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column)) : QString();
}

QByteArray Statement::utf8(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? QByteArray(data, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

QByteArrayView Statement::utf8View(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? QByteArrayView(data, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

SqlValue::Type Statement::type(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return SqlValue::Type::Integer;
    case SQLITE_FLOAT:
        return SqlValue::Type::Real;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        return SqlValue::Type::Text;
    default:
        break;
    }
    return SqlValue::Type::Null;
}

SqlValue Statement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return int64(column);
    case SQLITE_FLOAT:
        return real(column);
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        return text(column);
    default:
        break;
    }
    return {};
}

ResultRow Statement::row() const
{
    const int count = columnCount();
    if (!m_columns) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << columnName(i);
        m_columns = std::make_shared<const ResultColumns>(names);
    }
    QList<SqlValue> values;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values << value(i);
    return ResultRow(m_columns, std::move(values));
}

DatabaseConnection::DatabaseConnection(const QString &path)
{
    openFile(path);
    m_ready = true;
}

DatabaseConnection::DatabaseConnection(Locate locate)
    : m_locate(std::move(locate))
{}

DatabaseConnection::~DatabaseConnection()
{
    finalizeCached();
    sqlite3_close_v2(m_handle);
}

void DatabaseConnection::setOpenHook(OpenHook hook)
{
    std::lock_guard lock(m_mutex);
    m_openHook = std::move(hook);
    m_ready = false;
}

void DatabaseConnection::forbidGuiThread()
{
    std::lock_guard lock(m_mutex);
    m_guiThreadForbidden = true;
}

void DatabaseConnection::close()
{
    std::lock_guard lock(m_mutex);
    finalizeCached();
    sqlite3_close_v2(m_handle);
    m_handle = nullptr;
    m_closed = true;
}

void DatabaseConnection::checkpoint()
{
    std::lock_guard lock(m_mutex);
    enter();
    Statement statement = prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // One row: busy, pages in the log, pages moved; busy is 1 when a reader held the log.
    if (statement.step() && statement.int64(0) != 0) {
        throw DatabaseException(QStringLiteral("The write-ahead log is in use"), SQLITE_BUSY,
                                SQLITE_BUSY);
    }
}

void DatabaseConnection::discardOrphanedLogs(const QString &path)
{
    if (QFile::exists(path))
        return;
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

QString DatabaseConnection::setAside(const QString &path, const QString &tag)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + tag + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + tag + stamp + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(path, aside)) {
        throw AppException(
            QStringLiteral("Cannot move %1 aside").arg(QDir::toNativeSeparators(path)));
    }
    // The log belongs to the file: left behind, SQLite would replay it into the next one.
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion)
            && !QFile::rename(companion, aside + QLatin1String(suffix))) {
            throw AppException(
                QStringLiteral("Cannot move %1 aside").arg(QDir::toNativeSeparators(companion)));
        }
    }
    return aside;
}

void DatabaseConnection::reopen(const std::function<void()> &whileClosed)
{
    std::lock_guard lock(m_mutex);
    if (m_depth > 0)
        throw std::logic_error("a connection is reopened inside its own transaction");
    if (!m_locate)
        throw std::logic_error("a connection given its path is never reopened");
    if (m_closed)
        throw DatabaseException(QStringLiteral("The database is closed"));
    finalizeCached();
    sqlite3_close_v2(m_handle);
    m_handle = nullptr;
    m_ready = false;
    m_openFailure = nullptr;
    m_pending = {};
    m_committed = {};
    m_damageSeen = false;
    if (whileClosed)
        whileClosed();
}

void DatabaseConnection::noteFailure(int code)
{
    if (isDamageCode(code))
        m_damageSeen = true;
}

void DatabaseConnection::recycle(const QString &sql, sqlite3_stmt *stmt)
{
    if (!m_handle || m_closed) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // One hash lookup: the slot is found or made in the same step.
    CachedStatement &slot = m_statements[sql];
    if (slot.stmt) {
        // The same text was prepared twice (one statement nested in another's use).
        sqlite3_finalize(stmt);
        return;
    }
    slot = CachedStatement{stmt, ++m_uses};
    if (m_statements.size() > StatementCacheSize) {
        // The newest entry is never the least recently used one.
        const auto oldest =
            std::min_element(m_statements.begin(), m_statements.end(),
                             [](const CachedStatement &a, const CachedStatement &b) {
                                 return a.lastUse < b.lastUse;
                             });
        sqlite3_finalize(oldest->stmt);
        m_statements.erase(oldest);
    }
}

void DatabaseConnection::finalizeCached()
{
    for (const CachedStatement &cached : std::as_const(m_statements))
        sqlite3_finalize(cached.stmt);
    m_statements.clear();
}

void DatabaseConnection::openFile(const QString &path)
{
    // SQLite would create the file with the umask's permissions, and its journals copy them.
    if (path != QLatin1String(":memory:") && !path.isEmpty()
        && !path.startsWith(QLatin1String("file:")) && !QFileInfo::exists(path)) {
        QFile created(path);
        if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            created.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        noteFailure(rc);
        const QString message = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle))
                                         : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_handle);
        m_handle = nullptr;
        throw DatabaseException(message, rc & 0xff, rc);
    }
    sqlite3_extended_result_codes(m_handle, 1);
    // Written tables wait for the commit; a rollback forgets them.
    sqlite3_update_hook(
        m_handle,
        [](void *self, int operation, const char *, const char *table, sqlite3_int64) {
            CommittedChanges &pending = static_cast<DatabaseConnection *>(self)->m_pending;
            const QString name = QString::fromUtf8(table);
            pending.tables.insert(name);
            if (operation == SQLITE_INSERT)
                pending.insertedInto.insert(name);
        },
        this);
    sqlite3_commit_hook(
        m_handle,
        [](void *self) {
            auto *db = static_cast<DatabaseConnection *>(self);
            db->m_committed.unite(std::exchange(db->m_pending, {}));
            return 0;
        },
        this);
    sqlite3_rollback_hook(
        m_handle,
        [](void *self) {
            auto *db = static_cast<DatabaseConnection *>(self);
            db->m_pending = {};
            db->m_committed = {};
        },
        this);
    // For a DELETE without WHERE SQLite empties the table in one step that the update hook
    // never sees. Answering "ignore" to the delete's authorization makes it delete row by row,
    // each reported. A DROP asks the same of the dropped table and of the schema table, where
    // "ignore" would skip the drop: those keep their "ok".
    sqlite3_set_authorizer(
        m_handle,
        [](void *self, int action, const char *name, const char *, const char *, const char *) {
            auto *db = static_cast<DatabaseConnection *>(self);
            switch (action) {
            case SQLITE_DROP_TABLE:
            case SQLITE_DROP_TEMP_TABLE:
            case SQLITE_DROP_VIEW:
            case SQLITE_DROP_TEMP_VIEW:
                db->m_droppedTable = name ? QByteArray(name) : QByteArray();
                return SQLITE_OK;
            case SQLITE_DELETE:
                if (!name || qstrncmp(name, "sqlite_", 7) == 0 || db->m_droppedTable == name)
                    return SQLITE_OK;
                return SQLITE_IGNORE;
            default:
                return SQLITE_OK;
            }
        },
        this);
    // Another connection's write (the other database file's tool, a second window) makes a
    // statement wait rather than fail at once.
    sqlite3_busy_timeout(m_handle, busyTimeoutMs);
    try {
        configureFile(m_handle);
    } catch (const DatabaseException &error) {
        noteFailure(error.extendedCode());
        sqlite3_close(m_handle);
        m_handle = nullptr;
        throw;
    } catch (...) {
        sqlite3_close(m_handle);
        m_handle = nullptr;
        throw;
    }
}

void DatabaseConnection::enter()
{
    Q_ASSERT_X(!m_guiThreadForbidden || !onGuiThread(), "DatabaseConnection",
               "a statement ran on the GUI thread");
    if (m_ready || m_settingUp)
        return;
    if (m_closed)
        throw DatabaseException(QStringLiteral("The database is closed"));
    if (m_openFailure)
        std::rethrow_exception(m_openFailure);
    if (!m_handle) {
        try {
            openFile(m_locate());
        } catch (...) {
            // Kept for good: the file is not looked for again on this connection.
            m_openFailure = std::current_exception();
            throw;
        }
    }
    if (m_openHook) {
        m_settingUp = true;
        try {
            m_openHook(*this);
        } catch (...) {
            m_settingUp = false;
            throw;
        }
        m_settingUp = false;
    }
    m_ready = true;
}

Statement DatabaseConnection::prepare(const QString &sql)
{
    std::unique_lock lock(m_mutex);
    enter();
    // Taken out while in use, so a nested prepare() of the same text gets a statement of its own.
    if (const auto cached = m_statements.constFind(sql); cached != m_statements.cend()) {
        sqlite3_stmt *stmt = cached->stmt;
        m_statements.erase(cached);
        return Statement(*this, stmt, sql, std::move(lock));
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_handle, utf8.constData(), int(utf8.size()), &stmt, &tail);
    if (rc != SQLITE_OK)
        fail(rc);
    if (!stmt)
        throw DatabaseException(QStringLiteral("No statement in: ") + sql);
    if (tail && QByteArray(tail).trimmed().size() > 0) {
        sqlite3_finalize(stmt);
        throw DatabaseException(QStringLiteral("More than one statement in: ") + sql);
    }
    return Statement(*this, stmt, sql, std::move(lock));
}

int DatabaseConnection::execute(const QString &sql, const SqlArgs &args)
{
    Statement statement = prepare(sql);
    statement.bindAll(args);
    return statement.exec();
}

void DatabaseConnection::executeScript(const QString &sql)
{
    CommittedChanges changed;
    {
        std::lock_guard lock(m_mutex);
        enter();
        run(sql.toUtf8().constData());
        changed = takeCommitted();
    }
    if (!changed.isEmpty())
        reportChanges(changed);
}

int DatabaseConnection::addChangeListener(ChangeListener listener)
{
    return addCommitListener([listener = std::move(listener)](const CommittedChanges &changes) {
        listener(changes.tables);
    });
}

int DatabaseConnection::addCommitListener(CommitListener listener)
{
    std::lock_guard lock(m_listenersMutex);
    const int id = ++m_nextListener;
    m_listeners.insert(id, std::move(listener));
    return id;
}

void DatabaseConnection::removeChangeListener(int id)
{
    std::lock_guard lock(m_listenersMutex);
    m_listeners.remove(id);
}

CommittedChanges DatabaseConnection::takeCommitted()
{
    if (!m_handle || !sqlite3_get_autocommit(m_handle))
        return {};
    return std::exchange(m_committed, {});
}

void DatabaseConnection::reportChanges(const CommittedChanges &changes)
{
    QList<CommitListener> listeners;
    {
        std::lock_guard lock(m_listenersMutex);
        listeners = m_listeners.values();
    }
    for (const CommitListener &listener : std::as_const(listeners))
        listener(changes);
}

QList<ResultRow> DatabaseConnection::select(const QString &sql, const SqlArgs &args)
{
    Statement statement = prepare(sql);
    statement.bindAll(args);
    QList<ResultRow> rows;
    while (statement.step())
        rows << statement.row();
    return rows;
}

std::optional<ResultRow> DatabaseConnection::selectOne(const QString &sql, const SqlArgs &args)
{
    Statement statement = prepare(sql);
    statement.bindAll(args);
    if (!statement.step())
        return std::nullopt;
    return statement.row();
}

SqlValue DatabaseConnection::scalar(const QString &sql, const SqlArgs &args)
{
    Statement statement = prepare(sql);
    statement.bindAll(args);
    return statement.step() && statement.columnCount() > 0 ? statement.value(0) : SqlValue();
}

qint64 DatabaseConnection::lastInsertRowId()
{
    std::lock_guard lock(m_mutex);
    return m_handle ? sqlite3_last_insert_rowid(m_handle) : 0;
}

bool DatabaseConnection::inTransaction()
{
    std::lock_guard lock(m_mutex);
    return m_handle && sqlite3_get_autocommit(m_handle) == 0;
}

void DatabaseConnection::fail(int code)
{
    noteFailure(code);
    throw DatabaseException(QString::fromUtf8(sqlite3_errmsg(m_handle)), code & 0xff, code);
}

void DatabaseConnection::runFixed(const QString &sql)
{
    prepare(sql).exec();
}

void DatabaseConnection::run(const char *sql)
{
    const int rc = sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(sqlite3_extended_errcode(m_handle));
}

DatabaseConnection::TransactionScope::TransactionScope(DatabaseConnection &db, bool isolated)
    : m_db(db)
    , m_lock(db.m_mutex)
    , m_depth(db.m_depth)
    , m_savepoint(isolated && db.m_depth > 0)
    , m_wasDoomed(db.m_depth > 0 && db.m_doomed)
{
    m_db.enter();
    if (m_depth == 0) {
        m_db.runFixed(QStringLiteral("BEGIN IMMEDIATE"));
        m_db.m_doomed = false;
    } else if (m_savepoint) {
        m_db.runFixed(QStringLiteral("SAVEPOINT bd_sp%1").arg(m_depth));
    }
    ++m_db.m_depth;
}

DatabaseConnection::TransactionScope::~TransactionScope()
{
    if (m_done)
        return;
    m_db.m_depth = m_depth;
    // A failed statement may already have ended the transaction; nothing is left to undo then.
    if (!m_db.m_handle || sqlite3_get_autocommit(m_db.m_handle))
        return;
    if (m_depth == 0) {
        sqlite3_exec(m_db.m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    } else if (m_savepoint) {
        const QByteArray name = QStringLiteral("bd_sp%1").arg(m_depth).toUtf8();
        const QByteArray undo = "ROLLBACK TO " + name + "; RELEASE " + name;
        sqlite3_exec(m_db.m_handle, undo.constData(), nullptr, nullptr, nullptr);
        m_db.m_doomed = m_wasDoomed;
    } else {
        // Without a savepoint the body's writes cannot be undone alone.
        m_db.m_doomed = true;
    }
}

void DatabaseConnection::TransactionScope::commit()
{
    // A nested body without a savepoint failed in this scope: the destructor rolls back.
    if ((m_depth == 0 || m_savepoint) && m_db.m_doomed && !m_wasDoomed) {
        throw DatabaseException(
            QStringLiteral("Perubahan dibatalkan: satu langkah di dalamnya gagal"));
    }
    if (m_depth == 0) {
        m_db.runFixed(QStringLiteral("COMMIT"));
    } else if (m_savepoint) {
        m_db.runFixed(QStringLiteral("RELEASE bd_sp%1").arg(m_depth));
    }
    m_db.m_depth = m_depth;
    m_done = true;
}

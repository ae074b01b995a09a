#include "data/local/database_connection.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QThread>

#include <sqlite3.h>

#include <utility>

namespace {

bool onGuiThread()
{
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

} // namespace

DatabaseException::DatabaseException(const QString &message, int code, int extendedCode)
    : AppException(message)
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

Statement::Statement(DatabaseConnection &db, sqlite3_stmt *stmt,
                     std::unique_lock<std::recursive_mutex> lock)
    : m_lock(std::move(lock))
    , m_db(&db)
    , m_stmt(stmt)
{}

Statement::Statement(Statement &&other) noexcept
    : m_lock(std::move(other.m_lock))
    , m_db(other.m_db)
    , m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_columns(std::move(other.m_columns))
{}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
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
    sqlite3_close_v2(m_handle);
    m_handle = nullptr;
    m_closed = true;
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
        const QString message = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle))
                                         : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_handle);
        m_handle = nullptr;
        throw DatabaseException(message, rc & 0xff, rc);
    }
    sqlite3_extended_result_codes(m_handle, 1);
    // Another connection's write (the other database file's tool, a second window) makes a
    // statement wait rather than fail at once.
    sqlite3_busy_timeout(m_handle, busyTimeoutMs);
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
    return Statement(*this, stmt, std::move(lock));
}

int DatabaseConnection::execute(const QString &sql, const SqlArgs &args)
{
    Statement statement = prepare(sql);
    statement.bindAll(args);
    return statement.exec();
}

void DatabaseConnection::executeScript(const QString &sql)
{
    std::lock_guard lock(m_mutex);
    enter();
    run(sql.toUtf8().constData());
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
    throw DatabaseException(QString::fromUtf8(sqlite3_errmsg(m_handle)), code & 0xff, code);
}

void DatabaseConnection::run(const char *sql)
{
    const int rc = sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(sqlite3_extended_errcode(m_handle));
}

DatabaseConnection::TransactionScope::TransactionScope(DatabaseConnection &db)
    : m_db(db)
    , m_lock(db.m_mutex)
    , m_depth(db.m_depth)
{
    m_db.enter();
    if (m_depth == 0)
        m_db.run("BEGIN IMMEDIATE");
    else
        m_db.run(QStringLiteral("SAVEPOINT bd_sp%1").arg(m_depth).toUtf8().constData());
    ++m_db.m_depth;
}

DatabaseConnection::TransactionScope::~TransactionScope()
{
    if (m_done)
        return;
    m_db.m_depth = m_depth;
    // A failed statement may already have ended the transaction; nothing is left to undo then.
    if (sqlite3_get_autocommit(m_db.m_handle))
        return;
    if (m_depth == 0) {
        sqlite3_exec(m_db.m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        const QByteArray name = QStringLiteral("bd_sp%1").arg(m_depth).toUtf8();
        const QByteArray undo = "ROLLBACK TO " + name + "; RELEASE " + name;
        sqlite3_exec(m_db.m_handle, undo.constData(), nullptr, nullptr, nullptr);
    }
}

void DatabaseConnection::TransactionScope::commit()
{
    if (m_depth == 0)
        m_db.run("COMMIT");
    else
        m_db.run(QStringLiteral("RELEASE bd_sp%1").arg(m_depth).toUtf8().constData());
    m_db.m_depth = m_depth;
    m_done = true;
}

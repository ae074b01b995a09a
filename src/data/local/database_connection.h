#pragma once

#include "foundation/utils/app_exception.h"
#include "data/local/result_row.h"
#include "data/local/sql_value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;
class ResultColumns;

// A failure reported by SQLite (or a value that cannot be read), carrying SQLite's own message,
// for example "UNIQUE constraint failed: orders.dining_table": a fault, not a refusal, so a
// screen shows its own words for it.
class DatabaseException final : public AppException
{
public:
    explicit DatabaseException(const QString &message, int code = 0, int extendedCode = 0);

    [[nodiscard]] QString message() const { return userText(); }
    [[nodiscard]] int code() const { return m_code; }
    [[nodiscard]] int extendedCode() const { return m_extendedCode; }
    [[nodiscard]] bool isConstraintViolation() const;
    // A UNIQUE constraint or unique index refused the write.
    [[nodiscard]] bool isUniqueViolation() const;

private:
    int m_code;
    int m_extendedCode;
};

class DatabaseConnection;

// What one commit (or an autocommitted statement) changed: every table it wrote, and those
// among them that got a new row.
struct CommittedChanges
{
    QSet<QString> tables;
    QSet<QString> insertedInto;

    [[nodiscard]] bool isEmpty() const { return tables.isEmpty(); }
    void unite(const CommittedChanges &other)
    {
        tables.unite(other.tables);
        insertedInto.unite(other.insertedInto);
    }
};

// A prepared statement. It holds the connection for its whole life, so statements of other
// threads wait until it is destroyed; then it goes back, reset, to its connection's cache.
class Statement final
{
public:
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&) = delete;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    // Binds one parameter; index counts from 1.
    Statement &bind(int index, const SqlValue &value);
    Statement &bindAll(const SqlArgs &args);
    // Runs to the next row: true when a row is ready, false when done. Throws DatabaseException.
    [[nodiscard]] bool step();
    // Runs to the end and returns the number of rows changed.
    int exec();
    void reset();

    [[nodiscard]] int columnCount() const;
    [[nodiscard]] QString columnName(int column) const;
    [[nodiscard]] bool isNull(int column) const;
    [[nodiscard]] qint64 int64(int column) const;
    [[nodiscard]] double real(int column) const;
    [[nodiscard]] QString text(int column) const;
    // The text as SQLite stores it, UTF-8, without a conversion.
    [[nodiscard]] QByteArray utf8(int column) const;
    // The same bytes without a copy, valid until the statement steps or resets.
    [[nodiscard]] QByteArrayView utf8View(int column) const;
    [[nodiscard]] SqlValue::Type type(int column) const;
    [[nodiscard]] SqlValue value(int column) const;
    [[nodiscard]] ResultRow row() const;

private:
    friend class DatabaseConnection;
    Statement(DatabaseConnection &db, sqlite3_stmt *stmt, QString sql,
              std::unique_lock<std::recursive_mutex> lock);

    std::unique_lock<std::recursive_mutex> m_lock;
    DatabaseConnection *m_db;
    sqlite3_stmt *m_stmt;
    QString m_sql;
    mutable std::shared_ptr<const ResultColumns> m_columns;
};

// The one synchronous connection of a SQLite database file. Usable from any thread; statements
// run one after another and a transaction holds the connection for its whole body.
class DatabaseConnection final
{
public:
    // How long a statement waits for a lock another connection holds before it fails.
    static constexpr int busyTimeoutMs = 5000;

    // Names the file to open; it may prepare the file first.
    using Locate = std::function<QString()>;
    // Set-up run on the connection before the first statement of any caller.
    using OpenHook = std::function<void(DatabaseConnection &)>;
    // Told the tables a commit changed, on the committing thread, after the connection is let
    // go by the statement that committed. Must be quick and must not wait for the connection.
    using ChangeListener = std::function<void(const QSet<QString> &tables)>;
    // The same, also told which tables got new rows.
    using CommitListener = std::function<void(const CommittedChanges &changes)>;

    // Opens (creating when missing, readable by the owner only) the file; ":memory:" gives a
    // private in-memory database. Throws DatabaseException.
    explicit DatabaseConnection(const QString &path);
    // Opens nothing until the first statement, which calls locate() and opens the file it names.
    // A failure there is kept: that statement and every later one rethrow it.
    explicit DatabaseConnection(Locate locate);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection &) = delete;
    DatabaseConnection &operator=(const DatabaseConnection &) = delete;

    // The hook runs once the file is open, before the statement that opened it; the statements
    // it runs itself go straight through. If it throws, only that statement fails: the next one
    // runs the hook again. Set it before the first statement.
    void setOpenHook(OpenHook hook);
    // Debug builds then assert that no statement runs on the GUI thread.
    void forbidGuiThread();
    // Waits for the running statement or transaction, then finalizes the kept statements and
    // closes the file; later statements throw DatabaseException.
    void close();
    // Moves every committed page of the write-ahead log into the database file and empties the
    // log, so that the file alone holds the database: call it before the file is copied or
    // replaced. Throws DatabaseException, also when a reader keeps the log from being emptied.
    void checkpoint();
    // Removes the write-ahead log, its index and a rollback journal left beside `path` when no
    // database file is there: SQLite would replay them into whatever file comes next.
    static void discardOrphanedLogs(const QString &path);
    // Moves the file and its journal files beside it, to path + tag + the local time as
    // "yyyyMMdd-HHmmss" (and "-2", "-3" ... when taken); answers the new path. Throws
    // AppException when a file cannot be moved.
    static QString setAside(const QString &path, const QString &tag);

    // Whether a statement found the file damaged (SQLite's "corrupt" or "not a database") since
    // the file was opened.
    [[nodiscard]] bool damageSeen() const { return m_damageSeen; }
    // Closes the file once the running statement or transaction has ended and runs whileClosed
    // (which may move the file away); the next statement then opens the file as the first one
    // did: it is located again, opened and set up by the open hook. Throws std::logic_error
    // inside this thread's transaction or for a connection that was given its path,
    // DatabaseException once closed, and what whileClosed throws (the file is closed all the
    // same).
    void reopen(const std::function<void()> &whileClosed = {});

    // Listens to the tables each commit changed; a rolled-back transaction reports nothing.
    // SQLite's update hook is the source, also for a DELETE without WHERE; tables WITHOUT ROWID
    // go unreported.
    // Returns the id removeChangeListener takes.
    int addChangeListener(ChangeListener listener);
    int addCommitListener(CommitListener listener);
    // Removes a listener of either kind.
    void removeChangeListener(int id);

    [[nodiscard]] Statement prepare(const QString &sql);
    // One statement with bound parameters; returns the number of rows changed.
    int execute(const QString &sql, const SqlArgs &args = {});
    // Several statements without parameters, such as a schema script.
    void executeScript(const QString &sql);
    [[nodiscard]] QList<ResultRow> select(const QString &sql, const SqlArgs &args = {});
    // The first row of the result; none when there is no row.
    [[nodiscard]] std::optional<ResultRow> selectOne(const QString &sql, const SqlArgs &args = {});
    // First column of the first row; NULL when there is no row.
    [[nodiscard]] SqlValue scalar(const QString &sql, const SqlArgs &args = {});
    [[nodiscard]] qint64 lastInsertRowId();
    [[nodiscard]] bool inTransaction();

    // Runs body inside a transaction and commits when it returns; a throw rolls the body's
    // writes back and goes on to the caller. Nested in another transaction it joins it: a throw
    // out of the nested body then dooms the whole transaction, which rolls back and throws
    // DatabaseException at its commit even when a caller caught the first throw.
    template<typename Body>
    auto transaction(Body &&body) -> std::invoke_result_t<Body &>
    {
        return runScoped(false, std::forward<Body>(body));
    }
    // As transaction(), but nested it is a savepoint: a throw undoes the body's writes alone and
    // the enclosing transaction may go on. For a nested body whose failure is caught and handled.
    template<typename Body>
    auto savepoint(Body &&body) -> std::invoke_result_t<Body &>
    {
        return runScoped(true, std::forward<Body>(body));
    }

private:
    friend class Statement;

    template<typename Body>
    auto runScoped(bool isolated, Body &&body) -> std::invoke_result_t<Body &>
    {
        TransactionScope scope(*this, isolated);
        if constexpr (std::is_void_v<std::invoke_result_t<Body &>>) {
            std::invoke(body);
            scope.commit();
        } else {
            auto result = std::invoke(body);
            scope.commit();
            return result;
        }
    }

    class TransactionScope final
    {
    public:
        TransactionScope(DatabaseConnection &db, bool isolated);
        ~TransactionScope();
        TransactionScope(const TransactionScope &) = delete;
        TransactionScope &operator=(const TransactionScope &) = delete;
        void commit();

    private:
        DatabaseConnection &m_db;
        std::unique_lock<std::recursive_mutex> m_lock;
        int m_depth;
        bool m_savepoint;
        bool m_wasDoomed;
        bool m_done = false;
    };

    // An idle prepared statement and when it was last handed out.
    struct CachedStatement
    {
        sqlite3_stmt *stmt;
        quint64 lastUse;
    };

    [[noreturn]] void fail(int code);
    // Notes a failure code that says the file is damaged.
    void noteFailure(int code);
    void run(const char *sql);
    // One of the fixed transaction statements, through the statement cache.
    void runFixed(const QString &sql);
    void openFile(const QString &path);
    // Takes a statement back from a Statement: kept for the next prepare() of the same text.
    void recycle(const QString &sql, sqlite3_stmt *stmt);
    void finalizeCached();
    // The tables committed since the last call, once no transaction is open; empty otherwise.
    CommittedChanges takeCommitted();
    void reportChanges(const CommittedChanges &changes);
    // Called with the lock held before every statement: opens the file and runs the hook first.
    void enter();

    sqlite3 *m_handle = nullptr;
    std::recursive_mutex m_mutex;
    int m_depth = 0;
    // Set when a nested body that had no savepoint threw: the transaction can only roll back.
    bool m_doomed = false;
    QHash<QString, CachedStatement> m_statements;
    quint64 m_uses = 0;
    Locate m_locate;
    OpenHook m_openHook;
    std::exception_ptr m_openFailure;
    bool m_ready = false;
    bool m_settingUp = false;
    bool m_closed = false;
    bool m_guiThreadForbidden = false;
    std::atomic<bool> m_damageSeen = false;
    // Tables written by the open transaction, and those its commit (or autocommits) wrote.
    CommittedChanges m_pending;
    CommittedChanges m_committed;
    std::mutex m_listenersMutex;
    QHash<int, CommitListener> m_listeners;
    int m_nextListener = 0;
    // The table a DROP being prepared removes: its delete is let through as it stands.
    QByteArray m_droppedTable;
};

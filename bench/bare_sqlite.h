/*
 * Opens a database file, hands out raw statements and keeps ownership of them until its destructor
 * closes the connection. Callers bind and step the statements themselves, call reset before
 * reusing one, and must not finalize what prepare returned.
 */
#pragma once

// A connection through SQLite's C API alone, for the bare floors the benchmarks hold the
// application against: statements prepared once and finalized with the connection.

#include <QByteArray>
#include <QList>
#include <QString>

#include <sqlite3.h>

#include <stdexcept>

class BareSqlite
{
public:
    explicit BareSqlite(const QString &path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot open the shop");
    }
    ~BareSqlite()
    {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (sqlite3_stmt *stmt : m_statements)
            sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }
    BareSqlite(const BareSqlite &) = delete;
    BareSqlite &operator=(const BareSqlite &) = delete;

    void exec(const QByteArray &sql)
    {
        sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        m_statements << stmt;
        return stmt;
    }
    static void reset(sqlite3_stmt *stmt)
    {
        sqlite3_reset(stmt);
        // Resetting alone keeps the old values bound, so a parameter left out next time would
        // repeat them.
        sqlite3_clear_bindings(stmt);
    }
    static void text(sqlite3_stmt *stmt, int index, const QByteArray &value)
    {
        // SQLite takes its own copy, so callers may pass temporaries.
        sqlite3_bind_text(stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    // Pads to at least three digits: 7 becomes 007, 1234 stays as it is.
    static QByteArray pad(qint64 value) { return QByteArray::number(value).rightJustified(3, '0'); }

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    QList<sqlite3_stmt *> m_statements;
};

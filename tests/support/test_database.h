#pragma once

#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/schema_registry.h"
#include "support/qt_printers.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

// A fresh in-memory main database built from the schema, with a settable stock branch.
class TestDatabase final : public DatabaseContext
{
public:
    TestDatabase()
        : m_connection(openConnection())
    {}

    // A private in-memory connection holding every table and index of the schema registry.
    [[nodiscard]] static std::unique_ptr<DatabaseConnection> openConnection()
    {
        auto connection = std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"));
        connection->executeScript(Schema::createScript());
        return connection;
    }

    DatabaseConnection &connection() override { return *m_connection; }
    std::optional<QString> resolveStockBranch() const override
    {
        return m_resolver ? m_resolver() : std::nullopt;
    }

    void setBranch(std::optional<QString> branch)
    {
        m_resolver = [branch] { return branch; };
    }
    void setResolver(std::function<std::optional<QString>()> resolver)
    {
        m_resolver = std::move(resolver);
    }

private:
    std::unique_ptr<DatabaseConnection> m_connection;
    std::function<std::optional<QString>()> m_resolver;
};

// SQLite's message of the write's DatabaseException, or "" when the write goes through.
inline QString refusal(const std::function<void()> &write)
{
    try {
        write();
    } catch (const DatabaseException &error) {
        return error.message();
    }
    return {};
}

// A result row's values as text, NULL as "NULL".
inline QString rowText(const ResultRow &row, QChar separator = QLatin1Char(' '))
{
    QStringList values;
    for (int i = 0; i < row.size(); ++i)
        values << (row.at(i).isNull() ? QStringLiteral("NULL") : row.at(i).toText());
    return values.join(separator);
}

// Each row of the query as rowText.
inline QStringList rowTexts(DatabaseConnection &db, const QString &sql, const SqlArgs &args = {})
{
    QStringList out;
    for (const ResultRow &row : db.select(sql, args))
        out << rowText(row);
    return out;
}

// One field of each row, in order.
template<typename Row, typename T>
QList<T> fieldOf(const QList<Row> &rows, T Row::*field)
{
    QList<T> out;
    out.reserve(rows.size());
    for (const Row &row : rows)
        out << row.*field;
    return out;
}

#pragma once

#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/schema_registry.h"

#include <functional>

// A fresh in-memory main database built from the schema, with a settable stock branch.
class TestDatabase final : public DatabaseContext
{
public:
    TestDatabase()
        : m_connection(QStringLiteral(":memory:"))
    {
        m_connection.executeScript(Schema::createScript());
    }

    DatabaseConnection &connection() override { return m_connection; }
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
    DatabaseConnection m_connection;
    std::function<std::optional<QString>()> m_resolver;
};

#pragma once

#include "data/local/database_connection.h"
#include "data/local/schema_registry.h"

#include <memory>

// A private in-memory database holding every table and index of the schema registry.
inline std::unique_ptr<DatabaseConnection> makeTestDatabase()
{
    auto db = std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"));
    db->executeScript(Schema::createScript());
    return db;
}

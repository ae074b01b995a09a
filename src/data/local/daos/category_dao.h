#pragma once

#include "data/local/tables/catalogue_tables.h"

#include <QList>
#include <QString>

#include <optional>

class DatabaseContext;

// Product categories. Removal only marks a row: lists skip it, getById still finds it.
// Writes throw the database's error.
class CategoryDao final
{
public:
    explicit CategoryDao(DatabaseContext &db);

    // Categories not deleted, by name.
    [[nodiscard]] QList<Category> getAll() const;
    // The category with that id, deleted or not.
    [[nodiscard]] std::optional<Category> getById(const QString &id) const;
    // Inserts the row, or updates the present columns of the row with that id.
    void upsert(const CategoriesCompanion &category);
    // Marks the row deleted; returns the rows changed.
    int softDelete(const QString &id);

private:
    DatabaseContext &m_db;
};

#pragma once

#include "data/local/tables/customer_supplier_tables.h"

#include <QList>
#include <QString>

#include <optional>

class DatabaseContext;

// The business's suppliers. Removal only marks a row: lists skip it, getById still finds it.
// Writes throw the database's error.
class SupplierDao final
{
public:
    explicit SupplierDao(DatabaseContext &db);

    // Suppliers not deleted, by name.
    [[nodiscard]] QList<Supplier> getAll() const;
    // The supplier with that id, deleted or not.
    [[nodiscard]] std::optional<Supplier> getById(const QString &id) const;
    // Inserts the row, or updates the present columns of the row with that id.
    void upsert(const SuppliersCompanion &supplier);
    // Marks the row deleted; returns the rows changed.
    int softDelete(const QString &id);

    // Suppliers not deleted whose name or phone contains a non-empty text (LIKE wildcards act
    // as such), by name; an empty text gives every supplier not deleted.
    [[nodiscard]] QList<Supplier> search(const QString &text) const;

private:
    DatabaseContext &m_db;
};

#pragma once

#include "data/local/daos/soft_delete_dao.h"
#include "data/local/tables/customer_supplier_tables.h"

#include <QList>
#include <QString>

// The business's suppliers, listed by name. Removal only marks a row.
class SupplierDao final : public SoftDeleteDao<SuppliersTable>
{
public:
    explicit SupplierDao(DatabaseContext &db);

    // Suppliers not deleted whose name or phone contains a non-empty text (LIKE wildcards act
    // as such), by name; an empty text gives every supplier not deleted.
    [[nodiscard]] QList<Supplier> search(const QString &text) const;
};

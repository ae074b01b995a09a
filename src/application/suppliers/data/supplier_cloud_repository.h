#pragma once

#include "data/local/tables/customer_supplier_tables.h"

#include <QList>
#include <QString>

class CloudReadApi;

// The supplier reads from the cloud: every matching row, by name. Suppliers belong to the whole
// tenant: no branch applies. Throws what the API throws.
class SupplierCloudRepository final
{
public:
    explicit SupplierCloudRepository(CloudReadApi &api);

    [[nodiscard]] QList<Supplier> getAll() const;
    // An empty text reads as getAll.
    [[nodiscard]] QList<Supplier> search(const QString &text) const;

private:
    CloudReadApi &m_api;
};

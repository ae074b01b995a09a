#pragma once

#include "data/local/daos/customer_dao.h"
#include "data/local/tables/customer_supplier_tables.h"

#include <QList>
#include <QString>

class CloudReadApi;

// The customer reads from the cloud, answering as their local twins in CustomerRepository but
// sorted by name. Customers belong to the whole tenant: no branch applies. Throws what the API
// throws.
class CustomerCloudRepository final
{
public:
    explicit CustomerCloudRepository(CloudReadApi &api);

    [[nodiscard]] QList<Customer> getAll() const;
    [[nodiscard]] QList<Customer> search(const QString &text) const;
    [[nodiscard]] QList<Customer> list(int offset, const QString &text) const;
    [[nodiscard]] CustomerSummary summary(const QString &text) const;

private:
    [[nodiscard]] QList<Customer> read(const QString &text, int limit, int offset) const;

    CloudReadApi &m_api;
};

#pragma once

#include "data/local/daos/soft_delete_dao.h"
#include "data/local/tables/customer_supplier_tables.h"

#include <QList>
#include <QString>

class SqlCondition;

// Customers not deleted matching a search, and those of them with a phone.
struct CustomerSummary
{
    qint64 total = 0;
    qint64 withPhone = 0; // of those, the ones whose phone holds more than white space

    bool operator==(const CustomerSummary &) const = default;
};

// The business's customers, listed by name. Removal only marks a row: counts skip it too.
class CustomerDao final : public SoftDeleteDao<CustomersTable>
{
public:
    static constexpr int kPageSize = 50;

    explicit CustomerDao(DatabaseContext &db);

    // Customers not deleted whose name or phone contains the text (LIKE wildcards act as such;
    // an empty text matches all), in storage order.
    [[nodiscard]] QList<Customer> search(const QString &text) const;
    // One page of up to kPageSize customers of the list filter, by name.
    [[nodiscard]] QList<Customer> getPaged(int offset, const QString &text) const;
    // Counts of the list filter: all, and those with a phone.
    [[nodiscard]] CustomerSummary summary(const QString &text) const;
    // The number of customers meeting the condition (a condition on customers columns).
    [[nodiscard]] qint64 countWithFilters(const SqlCondition &condition) const;
};

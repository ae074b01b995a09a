#pragma once

#include "data/local/tables/customer_supplier_tables.h"

#include <QList>
#include <QString>

#include <optional>

class DatabaseContext;
class SqlCondition;

struct CustomerSummary
{
    qint64 count = 0;
    qint64 withPhone = 0; // of those, the ones whose phone holds more than white space

    bool operator==(const CustomerSummary &) const = default;
};

// The business's customers. Removal only marks a row: lists and counts skip it, getById still
// finds it so that past sales can show the name. Writes throw the database's error.
class CustomerDao final
{
public:
    static constexpr int kPageSize = 50;

    explicit CustomerDao(DatabaseContext &db);

    // Customers not deleted, by name.
    [[nodiscard]] QList<Customer> getAll() const;
    // The customer with that id, deleted or not.
    [[nodiscard]] std::optional<Customer> getById(const QString &id) const;
    // Inserts the row, or updates the present columns of the row with that id.
    void upsert(const CustomersCompanion &customer);
    // Marks the row deleted; returns the rows changed.
    int softDelete(const QString &id);

    // Customers not deleted whose name or phone contains the text (LIKE wildcards act as such;
    // an empty text matches all), in storage order.
    [[nodiscard]] QList<Customer> search(const QString &text) const;
    // One page of up to kPageSize customers of the list filter, by name.
    [[nodiscard]] QList<Customer> getPaged(int offset, const QString &text) const;
    // Counts of the list filter: all, and those with a phone.
    [[nodiscard]] CustomerSummary summary(const QString &text) const;
    // The number of customers meeting the condition (a condition on customers columns).
    [[nodiscard]] qint64 countWithFilters(const SqlCondition &condition) const;

private:
    DatabaseContext &m_db;
};

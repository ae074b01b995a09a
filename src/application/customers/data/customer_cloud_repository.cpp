/*
 * Reads customers straight from the cloud API and turns its JSON rows into the types the local
 * reads use. The full list, the search and the page all go through one private read that differs
 * only in text, limit and offset, while the summary fetches phones alone and counts them. Nothing
 * is cached, so each call is a new request.
 */
#include "application/customers/data/customer_cloud_repository.h"

#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_filters.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/customer_dao.h"
#include "data/remote/json_text.h"

namespace {

const QString kCustomers = QString(Collection::Customers);

} // namespace

CustomerCloudRepository::CustomerCloudRepository(CloudReadApi &api)
    : m_api(api)
{}

QList<Customer> CustomerCloudRepository::read(const QString &text, int limit, int offset) const
{
    QList<Customer> customers;
    for (const Json &row :
         m_api.list(kCustomers, QStringLiteral("id,name,phone"),
                    CloudFilters::liveByNameOrPhone(text), QStringLiteral("name"), limit, offset)) {
        Customer customer;
        // A missing id or name becomes an empty string, whereas a missing phone stays without a
        // value.
        customer.id = jsonTextOf(row, "id").value_or(QString());
        customer.name = jsonTextOf(row, "name").value_or(QString());
        customer.phone = jsonTextOf(row, "phone");
        customer.isDeleted = false;
        customers << customer;
    }
    return customers;
}

QList<Customer> CustomerCloudRepository::getAll() const
{
    // A limit of -1 asks for no page limit, unlike list(), which passes the page size.
    return read(QString(), -1, 0);
}

QList<Customer> CustomerCloudRepository::search(const QString &text) const
{
    return read(text, -1, 0);
}

QList<Customer> CustomerCloudRepository::list(int offset, const QString &text) const
{
    return read(text, CustomerDao::kPageSize, offset);
}

CustomerSummary CustomerCloudRepository::summary(const QString &text) const
{
    CustomerSummary summary;
    for (const Json &row :
         m_api.list(kCustomers, QStringLiteral("phone"), CloudFilters::liveByNameOrPhone(text))) {
        ++summary.total;
        // A phone of spaces counts as none: rows with "0812", "  " and no phone give a total of 3
        // and withPhone 1.
        if (!jsonTextOf(row, "phone").value_or(QString()).trimmed().isEmpty())
            ++summary.withPhone;
    }
    return summary;
}

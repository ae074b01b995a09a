/*
 * Reads live suppliers through the cloud read API and turns each JSON row into a Supplier. getAll
 * is a search for empty text, so the columns, the filter and the order by name are set in one
 * place.
 */
#include "application/suppliers/data/supplier_cloud_repository.h"

#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_filters.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/remote/json_text.h"

SupplierCloudRepository::SupplierCloudRepository(CloudReadApi &api)
    : m_api(api)
{}

QList<Supplier> SupplierCloudRepository::getAll() const
{
    return search(QString());
}

QList<Supplier> SupplierCloudRepository::search(const QString &text) const
{
    QList<Supplier> suppliers;
    for (const Json &row : m_api.list(
             QString(Collection::Suppliers), QStringLiteral("id,name,phone,email,address,website"),
             CloudFilters::liveByNameOrPhone(text), QStringLiteral("name"))) {
        Supplier supplier;
        // A missing id or name becomes empty text and the row is kept, while a missing contact
        // field stays unset.
        supplier.id = jsonTextOf(row, "id").value_or(QString());
        supplier.name = jsonTextOf(row, "name").value_or(QString());
        supplier.phone = jsonTextOf(row, "phone");
        supplier.email = jsonTextOf(row, "email");
        supplier.address = jsonTextOf(row, "address");
        supplier.website = jsonTextOf(row, "website");
        // The flag is not among the requested columns; it is set here because the filter asks for
        // live rows.
        supplier.isDeleted = false;
        suppliers << supplier;
    }
    return suppliers;
}

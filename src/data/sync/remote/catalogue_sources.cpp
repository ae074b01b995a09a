/*
 * Ties each mirror source to its declared collection and hands that declaration to the base class,
 * which drives the pull. Units and dining tables add a second stage: upsertRow stores a row under
 * a name that does not clash locally, and settleBatch then tries to give the written rows their
 * own names back. Both stages share the source's m_names, and the restoring makes sense only after
 * the rows of the batch are in the table.
 */
#include "data/sync/remote/catalogue_sources.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/sync/remote/cloud_mapping.h"
#include "data/sync/remote/cloud_row.h"

#include <utility>

using namespace CloudRow;

namespace {

namespace C = Collection;

const CloudCollection &declared(QLatin1StringView collection)
{
    return CloudCollections::get(collection);
}

// The row as declared, under the name it is stored with.
void upsertNamed(DatabaseConnection &db, const CloudCollection &collection, const QString &key,
                 const Json &row, const QString &name)
{
    ColumnValues columns = CloudMapping::mirrorColumns(collection, row);
    // Matches the local column name, not the cloud field name; the other columns keep the values
    // the mapping gave them.
    for (ColumnValue &column : columns) {
        if (column.name == QLatin1StringView("name"))
            column.value = name;
    }
    CloudMapping::upsertMirrored(db, collection, key, columns);
}

} // namespace

CategoriesRemoteDataSource::CategoriesRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::Categories))
{}

ProductsRemoteDataSource::ProductsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::Products))
{}

// The only source here that passes the cost switch on; the others leave it at the base class's
// default.
ItemsRemoteDataSource::ItemsRemoteDataSource(DirectusClient &client, bool includeCost)
    : RemoteCollectionSource(client, declared(C::Items), includeCost)
{}

UnitsRemoteDataSource::UnitsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::Units))
{}

void UnitsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                      const Json &row) const
{
    // The name is settled before the write: if another live unit already holds "Box", this row
    // goes in as "Box (2)".
    upsertNamed(db, declaration(), key, row, m_names.storedName(db, key, row));
}

void UnitsRemoteDataSource::settleBatch(
    DatabaseConnection &db, const QList<std::pair<QString, const Json *>> &written) const
{
    // Uses the same connection as the writes, so it sees the names the batch has just freed.
    m_names.restore(db, written);
}

ProductUnitConversionsRemoteDataSource::ProductUnitConversionsRemoteDataSource(
    DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::ProductUnitConversions))
{}

AccountsRemoteDataSource::AccountsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::Accounts))
{}

CustomersRemoteDataSource::CustomersRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::Customers))
{}

SuppliersRemoteDataSource::SuppliersRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::Suppliers))
{}

DiningTablesRemoteDataSource::DiningTablesRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::DiningTables))
{}

// The branch is checked before the name is looked up, because table names are compared within one
// branch. A row without one throws before it is written, and the message carries its key.
void DiningTablesRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                             const Json &row) const
{
    // A server branch id, never translated.
    if (textOrEmpty(row, "branch").isEmpty())
        throw AppException(QStringLiteral("DiningTables ") + key
                           + QStringLiteral(" tidak memiliki branch"));
    upsertNamed(db, declaration(), key, row, m_names.storedName(db, key, row));
}

void DiningTablesRemoteDataSource::settleBatch(
    DatabaseConnection &db, const QList<std::pair<QString, const Json *>> &written) const
{
    // Needed when two tables swap names: the first one written may have to take a suffix until the
    // second has given up its name.
    m_names.restore(db, written);
}

SettingGeneralRemoteDataSource::SettingGeneralRemoteDataSource(DirectusClient &client)
    : NameKeyedRemoteSource(client, declared(C::SettingGeneral))
{}

SettingPaymentMethodsRemoteDataSource::SettingPaymentMethodsRemoteDataSource(DirectusClient &client)
    : NameKeyedRemoteSource(client, declared(C::SettingPaymentMethods))
{}

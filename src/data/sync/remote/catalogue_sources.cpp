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

} // namespace

CategoriesRemoteDataSource::CategoriesRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::Categories))
{}

ProductsRemoteDataSource::ProductsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::Products))
{}

ItemsRemoteDataSource::ItemsRemoteDataSource(DirectusClient &client, bool includeCost)
    : RemoteCollectionSource(client, declared(C::Items), includeCost)
{}

UnitsRemoteDataSource::UnitsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::Units))
{}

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

namespace {

// Another live table of the branch holds the name, in any ASCII letter case as the index has it.
bool nameTaken(DatabaseConnection &db, const QString &branch, const QString &name,
               const QString &id)
{
    return db
        .selectOne(QStringLiteral("SELECT 1 FROM dining_tables WHERE branch = ? AND name = ? "
                                  "COLLATE NOCASE AND is_deleted = 0 AND id <> ?"),
                   {branch, name, id})
        .has_value();
}

} // namespace

DiningTablesRemoteDataSource::DiningTablesRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::DiningTables))
{}

void DiningTablesRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                             const Json &row) const
{
    // A server branch id, never translated.
    const QString branch = textOrEmpty(row, "branch");
    if (branch.isEmpty())
        throw AppException(QStringLiteral("DiningTables ") + key
                           + QStringLiteral(" tidak memiliki branch"));
    const QString name = textOrEmpty(row, "name");
    QString stored = name;
    if (!boolOf(row, "is_deleted")) {
        for (int n = 2; nameTaken(db, branch, stored, key); ++n)
            stored = name + QStringLiteral(" (%1)").arg(n);
        if (stored != name)
            m_renamed.append({key, name});
    }
    ColumnValues columns = CloudMapping::mirrorColumns(declaration(), row);
    for (ColumnValue &column : columns) {
        if (column.name == QLatin1StringView("name"))
            column.value = stored;
    }
    CloudMapping::upsertMirrored(db, declaration(), key, columns);
}

void DiningTablesRemoteDataSource::applyRows(DatabaseContext &db, SyncStore &store, CloudRows rows)
{
    m_renamed.clear();
    RemoteCollectionSource::applyRows(db, store, std::move(rows));
    const QList<std::pair<QString, QString>> renamed = std::exchange(m_renamed, {});
    if (renamed.isEmpty())
        return;
    DatabaseConnection &connection = db.connection();
    connection.transaction([&] {
        for (const auto &[id, name] : renamed) {
            const std::optional<ResultRow> row = connection.selectOne(
                QStringLiteral("SELECT branch FROM dining_tables WHERE id = ?"), {id});
            if (row && !nameTaken(connection, row->at(0).toText(), name, id))
                connection.execute(QStringLiteral("UPDATE dining_tables SET name = ? WHERE id = ?"),
                                   {name, id});
        }
    });
}

SettingGeneralRemoteDataSource::SettingGeneralRemoteDataSource(DirectusClient &client)
    : NameKeyedRemoteSource(client, declared(C::SettingGeneral))
{}

SettingPaymentMethodsRemoteDataSource::SettingPaymentMethodsRemoteDataSource(DirectusClient &client)
    : NameKeyedRemoteSource(client, declared(C::SettingPaymentMethods))
{}

#include "data/sync/remote/catalogue_sources.h"

#include "core/utils/app_constants.h"
#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/tables/catalogue_tables.h"
#include "data/local/tables/customer_supplier_tables.h"
#include "data/local/tables/dining_job_tables.h"
#include "data/local/tables/finance_tables.h"
#include "data/local/tables/settings_tables.h"
#include "data/local/tables/unit_tables.h"
#include "data/sync/remote/cloud_row.h"
#include "data/sync/sync_mappers.h"

#include <cmath>
#include <utility>

using namespace CloudRow;

namespace {

namespace C = Collection;

QString name(QLatin1StringView collection)
{
    return QString(collection);
}

ForeignKeyRef ref(const char *field, QLatin1StringView collection)
{
    return {QString::fromLatin1(field), QString(collection)};
}

// Dining tables' numbers: an integer as it is, another number cut to its whole part, any other
// value parsed from its text as an integer.
std::optional<qint64> tableNumber(const Json &row, const char *key)
{
    const Json &value = field(row, key);
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number())
        return qint64(std::trunc(value.get<double>()));
    return integerOfText(value);
}

} // namespace

CategoriesRemoteDataSource::CategoriesRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, name(C::Categories),
                             QStringLiteral("id,local_id,name,parent,is_deleted,date_created,"
                                            "date_updated"),
                             {ref("parent", C::Categories)})
{}

void CategoriesRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                           const Json &row) const
{
    CategoriesCompanion c;
    c.id = key;
    c.name = textOrEmpty(row, "name");
    c.parent = text(row, "parent");
    c.isDeleted = boolOf(row, "is_deleted");
    CategoriesTable().upsert(db, c);
}

ProductsRemoteDataSource::ProductsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, name(C::Products),
                             QStringLiteral("id,local_id,name,category,type,image,unit,is_deleted,"
                                            "date_created,date_updated"),
                             {ref("category", C::Categories), ref("unit", C::Units)})
{}

void ProductsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                         const Json &row) const
{
    ProductsCompanion c;
    c.id = key;
    c.name = textOrEmpty(row, "name");
    c.category = text(row, "category");
    c.type = text(row, "type");
    c.image = text(row, "image");
    // Translated already: a unit that is not on this device reads as none here.
    const QString unit = textOrEmpty(row, "unit");
    c.unit = unit.isEmpty() ? QStringLiteral("unit-pcs") : unit;
    c.isDeleted = boolOf(row, "is_deleted");
    ProductsTable().upsert(db, c);
}

ItemsRemoteDataSource::ItemsRemoteDataSource(DirectusClient &client, bool includeCost)
    : RemoteCollectionSource(
        client, name(C::Items),
        QStringLiteral("id,local_id,product,type,name,")
            + (includeCost ? QStringLiteral("cost,") : QString())
            + QStringLiteral("price,sku,item_role,stock_enabled,is_deleted,date_created,"
                             "date_updated"),
        {ref("product", C::Products)})
{}

void ItemsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                      const Json &row) const
{
    ItemsCompanion c;
    c.id = key;
    c.product = textOrEmpty(row, "product");
    c.type = text(row, "type");
    c.name = text(row, "name");
    c.cost = SyncMappers::doubleOrNull(field(row, "cost"));
    c.price = intOrNull(row, "price");
    c.sku = text(row, "sku");
    c.itemRole = text(row, "item_role") == QStringLiteral("raw_material")
                     ? QStringLiteral("raw_material")
                     : QStringLiteral("sellable");
    c.stockEnabled = boolOrDefault(row, "stock_enabled", true);
    c.isDeleted = boolOf(row, "is_deleted");
    // cart_qty stays absent: it belongs to this device.
    ItemsTable().upsert(db, c);
}

UnitsRemoteDataSource::UnitsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, name(C::Units),
                             QStringLiteral("id,local_id,name,symbol,sort,is_default,is_deleted,"
                                            "date_created,date_updated"))
{}

void UnitsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                      const Json &row) const
{
    MeasurementUnitsCompanion c;
    c.id = key;
    c.name = textOrEmpty(row, "name");
    c.symbol = text(row, "symbol");
    c.sort = moneyToInt(row, "sort");
    c.isDefault = boolOf(row, "is_default");
    c.isDeleted = boolOf(row, "is_deleted");
    MeasurementUnitsTable().upsert(db, c);
}

ProductUnitConversionsRemoteDataSource::ProductUnitConversionsRemoteDataSource(
    DirectusClient &client)
    : RemoteCollectionSource(client, name(C::ProductUnitConversions),
                             QStringLiteral("id,local_id,product,unit,factor,is_deleted,"
                                            "date_created,date_updated"),
                             {ref("product", C::Products), ref("unit", C::Units)})
{}

void ProductUnitConversionsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                                       const Json &row) const
{
    ProductUnitConversionsCompanion c;
    c.id = key;
    c.product = textOrEmpty(row, "product");
    c.unit = textOrEmpty(row, "unit");
    c.factor = moneyToInt(row, "factor");
    c.isDeleted = boolOf(row, "is_deleted");
    ProductUnitConversionsTable().upsert(db, c);
}

AccountsRemoteDataSource::AccountsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, name(C::Accounts),
                             QStringLiteral("id,local_id,type,subtype,name,description,is_deleted,"
                                            "date_created,date_updated"))
{}

void AccountsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                         const Json &row) const
{
    AccountsCompanion c;
    c.id = key;
    c.type = text(row, "type");
    c.subtype = text(row, "subtype");
    c.name = text(row, "name");
    c.description = text(row, "description");
    c.isDeleted = boolOf(row, "is_deleted");
    AccountsTable().upsert(db, c);
}

CustomersRemoteDataSource::CustomersRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(
        client, name(C::Customers),
        QStringLiteral("id,local_id,name,phone,is_deleted,date_created,date_updated"))
{}

void CustomersRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                          const Json &row) const
{
    CustomersCompanion c;
    c.id = key;
    c.name = textOrEmpty(row, "name");
    c.phone = text(row, "phone");
    c.isDeleted = boolOf(row, "is_deleted");
    CustomersTable().upsert(db, c);
}

SuppliersRemoteDataSource::SuppliersRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, name(C::Suppliers),
                             QStringLiteral("id,local_id,name,phone,email,address,website,"
                                            "is_deleted,date_created,date_updated"))
{}

void SuppliersRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                          const Json &row) const
{
    SuppliersCompanion c;
    c.id = key;
    c.name = textOrEmpty(row, "name");
    c.phone = text(row, "phone");
    c.email = text(row, "email");
    c.address = text(row, "address");
    c.website = text(row, "website");
    c.isDeleted = boolOf(row, "is_deleted");
    SuppliersTable().upsert(db, c);
}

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
    : RemoteCollectionSource(client, name(C::DiningTables),
                             QStringLiteral("id,local_id,branch,name,area,capacity,sort,is_deleted,"
                                            "date_created,date_updated"))
{}

void DiningTablesRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                             const Json &row) const
{
    // A server branch id, never translated.
    const QString branch = textOrEmpty(row, "branch");
    if (branch.isEmpty())
        throw AppException(QStringLiteral("DiningTables ") + key
                           + QStringLiteral(" tidak memiliki branch"));
    DiningTablesCompanion c;
    c.id = key;
    c.branch = branch;
    const QString name = textOrEmpty(row, "name");
    QString stored = name;
    if (!boolOf(row, "is_deleted")) {
        for (int n = 2; nameTaken(db, branch, stored, key); ++n)
            stored = name + QStringLiteral(" (%1)").arg(n);
        if (stored != name)
            m_renamed.append({key, name});
    }
    c.name = stored;
    c.area = text(row, "area");
    c.capacity = tableNumber(row, "capacity");
    c.sort = tableNumber(row, "sort").value_or(0);
    c.isDeleted = boolOf(row, "is_deleted");
    DiningTablesTable().upsert(db, c);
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
    : NameKeyedRemoteSource(client, name(C::SettingGeneral),
                            QStringLiteral("id,local_id,name,value,date_created,date_updated"))
{}

void SettingGeneralRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                               const Json &row) const
{
    SettingGeneralCompanion c;
    c.name = key;
    c.value = text(row, "value");
    SettingGeneralTable().upsert(db, c);
}

SettingPaymentMethodsRemoteDataSource::SettingPaymentMethodsRemoteDataSource(DirectusClient &client)
    : NameKeyedRemoteSource(client, name(C::SettingPaymentMethods),
                            QStringLiteral("id,local_id,name,label,type,status,receipt_account,"
                                           "is_deleted,date_created,date_updated"),
                            {ref("receipt_account", C::Accounts)})
{}

void SettingPaymentMethodsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                                      const Json &row) const
{
    SettingPaymentMethodsCompanion c;
    c.name = key;
    c.label = textOrEmpty(row, "label");
    c.type = textOrEmpty(row, "type");
    c.status = text(row, "status");
    c.receiptAccount = text(row, "receipt_account");
    c.isDeleted = boolOf(row, "is_deleted");
    SettingPaymentMethodsTable().upsert(db, c);
}

#include "data/sync/remote/operational_sources.h"

#include "core/models/purchase_cost.h"
#include "core/utils/app_constants.h"
#include "core/utils/json.h"
#include "data/local/database_connection.h"
#include "data/local/tables/finance_tables.h"
#include "data/local/tables/order_tables.h"
#include "data/local/tables/production_tables.h"
#include "data/local/tables/purchase_tables.h"
#include "data/local/tables/stock_tables.h"
#include "data/sync/remote/cloud_row.h"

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

QString optionalFields(bool include, const char *fields)
{
    return include ? QString::fromLatin1(fields) : QString();
}

// The table the order may keep: none when another held order on this device holds it.
std::optional<QString> diningTableFor(DatabaseConnection &db, const QString &orderId,
                                      const Json &row)
{
    const std::optional<QString> table = text(row, "dining_table");
    const QString saved = QString(DocStatus::Saved);
    if (!table || table->isEmpty() || text(row, "status") != saved || boolOf(row, "is_deleted"))
        return table;
    const std::optional<ResultRow> holder =
        db.selectOne(QStringLiteral("SELECT id FROM orders WHERE dining_table = ? AND status = ? "
                                    "AND is_deleted = 0 AND id != ? LIMIT 1"),
                     {*table, saved, orderId});
    return holder ? std::nullopt : table;
}

} // namespace

OrdersRemoteDataSource::OrdersRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(
        client, name(C::Orders),
        QStringLiteral(
            "id,local_id,number,customer,subtotal,discount_type,discount_description,"
            "discount_percentage,discount_amount,additional_cost_type,"
            "additional_cost_description,additional_cost_percentage,additional_cost_amount,"
            "order_type,tax_percentage,tax_amount,service_charge_percentage,"
            "service_charge_amount,total,payment_method,payment_amount,payment_note,note,status,"
            "created_at,branch,dining_table,is_deleted,job_status,promised_at,loyalty_account,"
            "loyalty_program,loyalty_program_version,loyalty_earned,loyalty_redeemed,"
            "loyalty_discount_amount,loyalty_state,loyalty_reason,date_created,date_updated"),
        {ref("customer", C::Customers), ref("dining_table", C::DiningTables),
         ref("job_status", C::JobStatuses)})
{}

void OrdersRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                       const Json &row) const
{
    OrdersCompanion c;
    c.id = key;
    c.number = textOrEmpty(row, "number");
    c.customer = text(row, "customer");
    c.subtotal = moneyToInt(row, "subtotal");
    c.discountType = text(row, "discount_type");
    c.discountDescription = text(row, "discount_description");
    c.discountPercentage = intOrNull(row, "discount_percentage");
    c.discountAmount = intOrNull(row, "discount_amount");
    c.additionalCostType = text(row, "additional_cost_type");
    c.additionalCostDescription = text(row, "additional_cost_description");
    c.additionalCostPercentage = intOrNull(row, "additional_cost_percentage");
    c.additionalCostAmount = intOrNull(row, "additional_cost_amount");
    c.orderType = text(row, "order_type");
    c.taxPercentage = intOrNull(row, "tax_percentage");
    c.taxAmount = intOrNull(row, "tax_amount");
    c.serviceChargePercentage = intOrNull(row, "service_charge_percentage");
    c.serviceChargeAmount = intOrNull(row, "service_charge_amount");
    c.total = moneyToInt(row, "total");
    c.paymentMethod = text(row, "payment_method");
    c.paymentAmount = intOrNull(row, "payment_amount");
    c.paymentNote = text(row, "payment_note");
    c.note = text(row, "note");
    c.status = text(row, "status");
    c.createdAt = unixOrNull(row, "created_at");
    c.branch = text(row, "branch");
    c.diningTable = diningTableFor(db, key, row);
    c.isDeleted = boolOf(row, "is_deleted");
    c.jobStatus = text(row, "job_status");
    c.promisedAt = unixOrNull(row, "promised_at");
    c.loyaltyAccount = text(row, "loyalty_account");
    c.loyaltyProgram = text(row, "loyalty_program");
    c.loyaltyProgramVersion = intOrNull(row, "loyalty_program_version");
    c.loyaltyEarned = intOrNull(row, "loyalty_earned");
    c.loyaltyRedeemed = intOrNull(row, "loyalty_redeemed");
    c.loyaltyDiscountAmount = intOrNull(row, "loyalty_discount_amount");
    c.loyaltyState = text(row, "loyalty_state");
    c.loyaltyReason = text(row, "loyalty_reason");
    OrdersTable().upsert(db, c);
}

OrderItemsRemoteDataSource::OrderItemsRemoteDataSource(DirectusClient &client, bool includeCost)
    : RemoteCollectionSource(
        client, name(C::OrderItems),
        QStringLiteral("id,local_id,orders,product,item,") + optionalFields(includeCost, "cost,")
            + QStringLiteral("price,qty,") + optionalFields(includeCost, "total_cost,")
            + QStringLiteral("subtotal,note,is_deleted,date_created,date_updated"),
        {ref("orders", C::Orders), ref("product", C::Products), ref("item", C::Items)})
{}

void OrderItemsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                           const Json &row) const
{
    OrderItemsCompanion c;
    c.id = key;
    c.orders = text(row, "orders");
    c.product = text(row, "product");
    c.item = text(row, "item");
    c.cost = intOrNull(row, "cost");
    c.price = intOrNull(row, "price");
    c.qty = intOrNull(row, "qty");
    c.totalCost = intOrNull(row, "total_cost");
    c.subtotal = intOrNull(row, "subtotal");
    c.note = text(row, "note");
    c.isDeleted = boolOf(row, "is_deleted");
    OrderItemsTable().upsert(db, c);
}

PurchaseRemoteDataSource::PurchaseRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(
        client, name(C::Purchase),
        QStringLiteral("id,local_id,number,supplier_name,supplier_phone,supplier,total,status,"
                       "pay_from_account,created_at,is_deleted,stock_adjustment,cost_adjustment,"
                       "date_created,date_updated"),
        {ref("pay_from_account", C::Accounts), ref("supplier", C::Suppliers)})
{}

void PurchaseRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                         const Json &row) const
{
    PurchaseCompanion c;
    c.id = key;
    c.number = textOrEmpty(row, "number");
    c.supplierName = textOrEmpty(row, "supplier_name");
    c.supplierPhone = text(row, "supplier_phone");
    c.supplier = text(row, "supplier");
    c.total = intOrNull(row, "total");
    c.status = textOrEmpty(row, "status");
    c.payFromAccount = text(row, "pay_from_account");
    c.createdAt = isoToUnix(row, "created_at");
    c.isDeleted = boolOf(row, "is_deleted");
    c.stockAdjustment = boolOf(row, "stock_adjustment");
    // An unknown text is stored as the column's default.
    c.costAdjustment = CostMethodX::storageName(
        CostMethodX::fromStorage(text(row, "cost_adjustment").value_or(QString())));
    PurchaseTable().upsert(db, c);
}

PurchaseItemsRemoteDataSource::PurchaseItemsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, name(C::PurchaseItems),
                             QStringLiteral("id,local_id,purchase,product,item,price,qty,unit,"
                                            "conversion_factor,base_qty,subtotal,is_deleted,"
                                            "date_created,date_updated"),
                             {ref("purchase", C::Purchase), ref("product", C::Products),
                              ref("item", C::Items), ref("unit", C::Units)})
{}

void PurchaseItemsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                              const Json &row) const
{
    PurchaseItemsCompanion c;
    c.id = key;
    c.purchase = textOrEmpty(row, "purchase");
    c.product = textOrEmpty(row, "product");
    c.item = textOrEmpty(row, "item");
    c.price = intOrNull(row, "price");
    c.qty = intOrNull(row, "qty");
    c.unit = text(row, "unit");
    c.conversionFactor = intOrNull(row, "conversion_factor");
    c.baseQty = intOrNull(row, "base_qty");
    c.subtotal = intOrNull(row, "subtotal");
    c.isDeleted = boolOf(row, "is_deleted");
    PurchaseItemsTable().upsert(db, c);
}

AccountStatementsRemoteDataSource::AccountStatementsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, name(C::AccountStatements),
                             QStringLiteral("id,local_id,number,type,account,amount,created_at,"
                                            "entity,entity_id,description,attachment,is_deleted,"
                                            "date_created,date_updated"),
                             {ref("account", C::Accounts)})
{}

void AccountStatementsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                                  const Json &row) const
{
    AccountStatementsCompanion c;
    c.id = key;
    c.number = textOrEmpty(row, "number");
    c.type = text(row, "type");
    c.account = text(row, "account");
    c.amount = intOrNull(row, "amount");
    c.createdAt = unixOrNull(row, "created_at");
    c.entity = text(row, "entity");
    c.entityId = text(row, "entity_id");
    c.description = text(row, "description");
    c.attachment = text(row, "attachment");
    c.isDeleted = boolOf(row, "is_deleted");
    AccountStatementsTable().upsert(db, c);
}

StockCardsRemoteDataSource::StockCardsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, name(C::StockCards),
                             QStringLiteral("id,local_id,number,title,created_at,is_deleted,"
                                            "date_created,date_updated"))
{}

void StockCardsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                           const Json &row) const
{
    StockCardsCompanion c;
    c.id = key;
    c.number = textOrEmpty(row, "number");
    c.title = text(row, "title");
    c.createdAt = unixOrNull(row, "created_at");
    c.isDeleted = boolOf(row, "is_deleted");
    StockCardsTable().upsert(db, c);
}

ProductionRecipesRemoteDataSource::ProductionRecipesRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, name(C::ProductionRecipes),
                             QStringLiteral("id,local_id,item,mode,auto_update_cost,is_active,"
                                            "is_deleted,date_created,date_updated"),
                             {ref("item", C::Items)})
{}

void ProductionRecipesRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                                  const Json &row) const
{
    ProductionRecipesCompanion c;
    c.id = key;
    c.item = textOrEmpty(row, "item");
    c.mode = textOrEmpty(row, "mode");
    c.autoUpdateCost = boolOrDefault(row, "auto_update_cost", false);
    c.isActive = boolOrDefault(row, "is_active", true);
    c.isDeleted = boolOf(row, "is_deleted");
    ProductionRecipesTable().upsert(db, c);
}

ProductionRecipeItemsRemoteDataSource::ProductionRecipeItemsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, name(C::ProductionRecipeItems),
                             QStringLiteral("id,local_id,recipe,material_item,qty,is_deleted,"
                                            "date_created,date_updated"),
                             {ref("recipe", C::ProductionRecipes), ref("material_item", C::Items)})
{}

void ProductionRecipeItemsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                                      const Json &row) const
{
    ProductionRecipeItemsCompanion c;
    c.id = key;
    c.recipe = textOrEmpty(row, "recipe");
    c.materialItem = textOrEmpty(row, "material_item");
    c.qty = moneyToInt(row, "qty");
    c.isDeleted = boolOf(row, "is_deleted");
    ProductionRecipeItemsTable().upsert(db, c);
}

ProductionsRemoteDataSource::ProductionsRemoteDataSource(DirectusClient &client, bool includeCost)
    : RemoteCollectionSource(
        client, name(C::Productions),
        QStringLiteral("id,local_id,number,item,mode,qty,")
            + optionalFields(includeCost, "total_cost,unit_cost,previous_cost,")
            + QStringLiteral("cost_auto_updated,status,orders,branch,note,created_at,is_deleted,"
                             "date_created,date_updated"),
        {ref("item", C::Items), ref("orders", C::Orders)})
{}

void ProductionsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                            const Json &row) const
{
    ProductionsCompanion c;
    c.id = key;
    c.number = textOrEmpty(row, "number");
    c.item = textOrEmpty(row, "item");
    c.mode = textOrEmpty(row, "mode");
    c.qty = moneyToInt(row, "qty");
    c.totalCost = intOrNull(row, "total_cost");
    c.unitCost = intOrNull(row, "unit_cost");
    c.previousCost = intOrNull(row, "previous_cost");
    c.costAutoUpdated = boolOrDefault(row, "cost_auto_updated", false);
    c.status = text(row, "status").value_or(QString(DocStatus::Completed));
    c.orders = text(row, "orders");
    c.branch = text(row, "branch");
    c.note = text(row, "note");
    c.createdAt = isoToUnix(row, "created_at");
    c.isDeleted = boolOf(row, "is_deleted");
    ProductionsTable().upsert(db, c);
}

ProductionMaterialsRemoteDataSource::ProductionMaterialsRemoteDataSource(DirectusClient &client,
                                                                         bool includeCost)
    : RemoteCollectionSource(client, name(C::ProductionMaterials),
                             QStringLiteral("id,local_id,production,material_item,qty,")
                                 + optionalFields(includeCost, "unit_cost,total_cost,")
                                 + QStringLiteral("is_deleted,date_created,date_updated"),
                             {ref("production", C::Productions), ref("material_item", C::Items)})
{}

void ProductionMaterialsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                                    const Json &row) const
{
    ProductionMaterialsCompanion c;
    c.id = key;
    c.production = textOrEmpty(row, "production");
    c.materialItem = textOrEmpty(row, "material_item");
    c.qty = moneyToInt(row, "qty");
    c.unitCost = moneyToInt(row, "unit_cost");
    c.totalCost = moneyToInt(row, "total_cost");
    c.isDeleted = boolOf(row, "is_deleted");
    ProductionMaterialsTable().upsert(db, c);
}

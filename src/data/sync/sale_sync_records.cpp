#include "data/sync/sale_sync_records.h"

#include "core/utils/app_constants.h"
#include "core/utils/json.h"
#include "data/sync/sync_mappers.h"

#include <optional>

namespace {

const QString Create = QStringLiteral("create");

template<typename T>
Json jsonOf(const std::optional<T> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

template<typename T>
Json jsonOf(const Value<T> &field)
{
    return jsonOf(field.value());
}

Json timeOf(const std::optional<qint64> &seconds)
{
    return seconds ? Json(SyncMappers::unixToIso(*seconds)) : Json(nullptr);
}

// A flag column left to its default was written as false.
bool flagOf(const Value<bool> &field)
{
    return field.value().value_or(false);
}

QString keyOf(const Value<QString> &id)
{
    return id.value().value_or(QString());
}

SyncWriteOperation create(QLatin1StringView collection, const QString &localPk, Json payload)
{
    return {QString(collection), Create, localPk, std::move(payload), std::nullopt};
}

} // namespace

QList<SyncWriteOperation> SaleSyncRecords::order(const OrdersCompanion &order,
                                                 const QList<OrderItemsCompanion> &items,
                                                 const QList<OrderItem> &previousItems,
                                                 bool withCosts)
{
    QList<SyncWriteOperation> records;
    const QString orderId = keyOf(order.id);
    records << create(Collection::Orders, orderId,
                      {{"local_id", orderId},
                       {"number", jsonOf(order.number)},
                       {"customer", jsonOf(order.customer)},
                       {"subtotal", jsonOf(order.subtotal)},
                       {"discount_type", jsonOf(order.discountType)},
                       {"discount_percentage", jsonOf(order.discountPercentage)},
                       {"discount_amount", jsonOf(order.discountAmount)},
                       {"additional_cost_type", jsonOf(order.additionalCostType)},
                       {"additional_cost_percentage", jsonOf(order.additionalCostPercentage)},
                       {"additional_cost_amount", jsonOf(order.additionalCostAmount)},
                       {"order_type", jsonOf(order.orderType)},
                       {"tax_percentage", jsonOf(order.taxPercentage)},
                       {"tax_amount", jsonOf(order.taxAmount)},
                       {"service_charge_percentage", jsonOf(order.serviceChargePercentage)},
                       {"service_charge_amount", jsonOf(order.serviceChargeAmount)},
                       {"total", jsonOf(order.total)},
                       {"payment_method", jsonOf(order.paymentMethod)},
                       {"payment_amount", jsonOf(order.paymentAmount)},
                       {"payment_note", jsonOf(order.paymentNote)},
                       {"note", jsonOf(order.note)},
                       {"status", jsonOf(order.status)},
                       {"dining_table", jsonOf(order.diningTable)},
                       {"created_at", timeOf(order.createdAt.value())},
                       {"is_deleted", false}});
    for (const OrderItem &previous : previousItems) {
        records << SyncWriteOperation{QString(Collection::OrderItems), QStringLiteral("delete"),
                                      previous.id, Json::object(), std::nullopt};
    }
    for (const OrderItemsCompanion &item : items) {
        Json payload = {{"local_id", keyOf(item.id)},
                        {"orders", jsonOf(item.orders)},
                        {"product", jsonOf(item.product)},
                        {"item", jsonOf(item.item)}};
        if (withCosts)
            payload["cost"] = jsonOf(item.cost);
        payload["price"] = jsonOf(item.price);
        payload["qty"] = jsonOf(item.qty);
        if (withCosts)
            payload["total_cost"] = jsonOf(item.totalCost);
        payload["subtotal"] = jsonOf(item.subtotal);
        payload["note"] = jsonOf(item.note);
        payload["is_deleted"] = false;
        records << create(Collection::OrderItems, keyOf(item.id), std::move(payload));
    }
    return records;
}

QList<SyncWriteOperation>
SaleSyncRecords::productions(const QList<ProductionsCompanion> &runs,
                             const QList<ProductionMaterialsCompanion> &materials, bool withCosts)
{
    QList<SyncWriteOperation> records;
    for (const ProductionsCompanion &run : runs) {
        Json payload = {{"local_id", keyOf(run.id)},
                        {"number", jsonOf(run.number)},
                        {"item", jsonOf(run.item)},
                        {"mode", jsonOf(run.mode)},
                        {"qty", jsonOf(run.qty)}};
        if (withCosts) {
            payload["total_cost"] = jsonOf(run.totalCost);
            payload["unit_cost"] = jsonOf(run.unitCost);
            payload["previous_cost"] = jsonOf(run.previousCost);
        }
        payload["cost_auto_updated"] = flagOf(run.costAutoUpdated);
        payload["status"] = run.status.value().value_or(QString(DocStatus::Completed));
        payload["orders"] = jsonOf(run.orders);
        payload["note"] = jsonOf(run.note);
        payload["created_at"] = timeOf(run.createdAt.value());
        payload["is_deleted"] = false;
        records << create(Collection::Productions, keyOf(run.id), std::move(payload));
    }
    for (const ProductionMaterialsCompanion &material : materials) {
        Json payload = {{"local_id", keyOf(material.id)},
                        {"production", jsonOf(material.production)},
                        {"material_item", jsonOf(material.materialItem)},
                        {"qty", jsonOf(material.qty)}};
        if (withCosts) {
            payload["unit_cost"] = jsonOf(material.unitCost);
            payload["total_cost"] = jsonOf(material.totalCost);
        }
        payload["is_deleted"] = false;
        records << create(Collection::ProductionMaterials, keyOf(material.id), std::move(payload));
    }
    return records;
}

SyncWriteOperation SaleSyncRecords::itemCost(const QString &itemId, qint64 cost)
{
    return {QString(Collection::Items),
            QStringLiteral("update"),
            itemId,
            {{"cost", cost}},
            std::nullopt};
}

SyncWriteOperation SaleSyncRecords::statement(const AccountStatementsCompanion &statement,
                                              const QString &entityId)
{
    return create(Collection::AccountStatements, keyOf(statement.id),
                  {{"local_id", keyOf(statement.id)},
                   {"number", jsonOf(statement.number)},
                   {"type", jsonOf(statement.type)},
                   {"account", jsonOf(statement.account)},
                   {"amount", jsonOf(statement.amount)},
                   {"created_at", timeOf(statement.createdAt.value())},
                   {"entity", jsonOf(statement.entity)},
                   {"entity_id", entityId},
                   {"description", jsonOf(statement.description)},
                   {"is_deleted", false}});
}

QList<SyncWriteOperation> SaleSyncRecords::stocks(const QList<Stock> &rows)
{
    QList<SyncWriteOperation> records;
    for (const Stock &row : rows) {
        const QString key = QString::number(row.id);
        records << create(Collection::Stocks, key,
                          {{"local_id", key},
                           {"item", row.item},
                           {"stock_card", jsonOf(row.stockCard)},
                           {"orders", jsonOf(row.orders)},
                           {"production", jsonOf(row.production)},
                           {"type", row.type},
                           {"qty", row.qty},
                           {"stock", row.stock},
                           {"unit", jsonOf(row.unit)},
                           {"source_qty", jsonOf(row.sourceQty)},
                           {"conversion_factor", jsonOf(row.conversionFactor)},
                           {"created_at", SyncMappers::unixToIso(row.createdAt)},
                           {"note", jsonOf(row.note)},
                           {"is_deleted", row.isDeleted}});
    }
    return records;
}

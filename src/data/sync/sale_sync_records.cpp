/*
 * Turns rows already written locally into sync records, without touching a database or the network
 * itself. Creates share one path: the row's columns are mapped to a payload by its collection's
 * cloud declaration, and the record's key is read back out of that payload. Deletes and the item
 * cost update are built by hand, with the key passed in. List order is the order in which the
 * records are meant to apply.
 */
#include "data/sync/sale_sync_records.h"

#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/sync/remote/cloud_mapping.h"

namespace {

const QString Create = QStringLiteral("create");

template<typename Written>
SyncWriteOperation create(QLatin1StringView collection, const Written &row, bool withCosts = true)
{
    const ColumnValues columns = row.toColumns();
    Json payload = CloudMapping::payloadOf(CloudCollections::get(collection), columns, withCosts);
    // Copied out before the payload is moved into the record; a payload without "local_id" gives
    // an empty key.
    QString key = payload.value("local_id", QString());
    return {QString(collection), Create, std::move(key), std::move(payload), std::nullopt};
}

} // namespace

QList<SyncWriteOperation> SaleSyncRecords::order(const OrdersCompanion &order,
                                                 const QList<OrderItemsCompanion> &items,
                                                 const QList<OrderItem> &previousItems,
                                                 bool withCosts)
{
    QList<SyncWriteOperation> records;
    records << create(Collection::Orders, order);
    // Deletes come before the new lines' creates, so a line that keeps its id is not removed after
    // being created again. Two old lines and three new ones give 1 + 2 + 3 = 6 records.
    for (const OrderItem &previous : previousItems) {
        records << SyncWriteOperation{QString(Collection::OrderItems), QStringLiteral("delete"),
                                      previous.id, Json::object(), std::nullopt};
    }
    for (const OrderItemsCompanion &item : items)
        records << create(Collection::OrderItems, item, withCosts);
    return records;
}

QList<SyncWriteOperation>
SaleSyncRecords::productions(const QList<ProductionsCompanion> &runs,
                             const QList<ProductionMaterialsCompanion> &materials, bool withCosts)
{
    QList<SyncWriteOperation> records;
    for (const ProductionsCompanion &run : runs)
        records << create(Collection::Productions, run, withCosts);
    for (const ProductionMaterialsCompanion &material : materials)
        records << create(Collection::ProductionMaterials, material, withCosts);
    return records;
}

// The payload holds the cost alone, so the record carries no other field of the item.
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
    SyncWriteOperation record = create(Collection::AccountStatements, statement);
    // Replaces whatever the mapping put there; the record's key stays the statement's own.
    record.payload["entity_id"] = entityId;
    return record;
}

QList<SyncWriteOperation> SaleSyncRecords::stocks(const QList<Stock> &rows)
{
    QList<SyncWriteOperation> records;
    for (const Stock &row : rows)
        records << create(Collection::Stocks, row);
    return records;
}

#pragma once

#include "data/local/tables/finance_tables.h"
#include "data/local/tables/order_tables.h"
#include "data/local/tables/production_tables.h"
#include "data/local/tables/stock_tables.h"
#include "data/sync/sync_write_operation.h"

#include <QList>
#include <QString>

// The sync records of the rows a sale or a held order wrote: one record per row, naming the cloud
// collection, the operation and the local key, with a payload of the row's values as written
// (times as UTC ISO text, none as null). Records carry no branch; the recorder gives its own.
// Without cost access (withCosts false) every cost key is left out.
namespace SaleSyncRecords {

// The order's create, one delete per line it had before, then one create per line.
[[nodiscard]] QList<SyncWriteOperation> order(const OrdersCompanion &order,
                                              const QList<OrderItemsCompanion> &items,
                                              const QList<OrderItem> &previousItems,
                                              bool withCosts);
// Every run's create, then every material's create, each in the order given.
[[nodiscard]] QList<SyncWriteOperation>
productions(const QList<ProductionsCompanion> &runs,
            const QList<ProductionMaterialsCompanion> &materials, bool withCosts);
// The item's new unit cost.
[[nodiscard]] SyncWriteOperation itemCost(const QString &itemId, qint64 cost);
// entityId: the order as the cloud knows it, else its local id.
[[nodiscard]] SyncWriteOperation statement(const AccountStatementsCompanion &statement,
                                           const QString &entityId);
// Keyed by the integer id as text; the recorder gives each the key it goes out with (a sale's
// batch its rows the sale's keys).
[[nodiscard]] QList<SyncWriteOperation> stocks(const QList<Stock> &rows);

} // namespace SaleSyncRecords

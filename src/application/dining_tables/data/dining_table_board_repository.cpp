/*
 * Produces one board entry per table, whether or not an order is on it, in the order its source
 * delivers the tables. The device path copies rows that the DAO has already joined. The cloud path
 * makes two requests, one for tables and one for open orders, and joins them in memory by table
 * id; it is static and does not use the DAO.
 */
#include "application/dining_tables/data/dining_table_board_repository.h"

#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_filters.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/dining_table_dao.h"
#include "data/sync/remote/cloud_row.h"
#include "data/sync/sync_mappers.h"
#include "application/dining_tables/data/dining_table_cloud_repository.h"

#include <QHash>

DiningTableBoardRepository::DiningTableBoardRepository(DiningTableDao &dao)
    : m_dao(dao)
{}

QList<DiningTableBoardEntry> DiningTableBoardRepository::local(const QString &branch) const
{
    QList<DiningTableBoardEntry> entries;
    for (const DiningBoardRow &row : m_dao.boardForBranch(branch)) {
        DiningTableBoardEntry entry;
        entry.table.id = row.id;
        entry.table.branch = row.branch;
        entry.table.name = row.name;
        entry.table.area = row.area;
        entry.table.capacity = row.capacity;
        entry.table.sort = row.sort;
        // The mark is set by hand, as the board holds live tables only.
        entry.table.isDeleted = false;
        entry.orderId = row.orderId;
        entry.orderNumber = row.orderNumber;
        entry.orderTotal = row.orderTotal;
        entry.orderCreatedAt = row.orderCreatedAt;
        entries << entry;
    }
    return entries;
}

QList<DiningTableBoardEntry> DiningTableBoardRepository::cloud(CloudReadApi &api,
                                                               const QString &branch)
{
    const QList<DiningTable> tables = DiningTableCloudRepository(api).forBranch(branch);
    // All four conditions must hold. The _nnull one keeps out orders without a table, which would
    // otherwise gather under the empty key below.
    const Json filter = {
        {"_and",
         Json::array({Json{{"branch", {{"_eq", branch}}}}, Json{{"status", {{"_eq", "Saved"}}}},
                      Json{{"dining_table", {{"_nnull", true}}}}, CloudFilters::live()})}};
    // The join below relies on the ascending created_at sort; another order would change which
    // order a table shows.
    const QList<Json> orders =
        api.list(QString(Collection::Orders),
                 QStringLiteral("id,number,total,created_at,dining_table,customer.name"), filter,
                 QStringLiteral("created_at"), -1);
    // Oldest first: the first order met on a table is the one the board shows.
    QHash<QString, Json> byTable;
    for (const Json &order : orders) {
        const QString table =
            CloudRow::refId(CloudRow::field(order, "dining_table")).value_or(QString());
        // QHash::insert replaces an existing value, so without this test the newest order would
        // win. With orders from 10:00 and 12:00 on one table, the 10:00 one stays.
        if (!byTable.contains(table))
            byTable.insert(table, order);
    }
    QList<DiningTableBoardEntry> entries;
    for (const DiningTable &table : tables) {
        DiningTableBoardEntry entry;
        entry.table = table;
        const auto found = byTable.constFind(table.id);
        // A table without a match keeps its four order fields at none, so occupied() is false. An
        // order whose table is not in the list is simply not shown.
        if (found != byTable.cend()) {
            const Json &order = *found;
            entry.orderId = CloudRow::text(order, "id");
            entry.orderNumber = CloudRow::text(order, "number");
            entry.orderTotal = SyncMappers::moneyToInt(CloudRow::field(order, "total"));
            entry.orderCreatedAt = SyncMappers::isoToUnix(CloudRow::text(order, "created_at"));
        }
        entries << entry;
    }
    return entries;
}

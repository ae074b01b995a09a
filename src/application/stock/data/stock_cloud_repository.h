#pragma once

#include "foundation/utils/json.h"
#include "data/local/tables/stock_tables.h"
#include "domain/stock/stock_filter.h"
#include "domain/stock/stock_models.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class CloudReadApi;

// The stock reads of the cloud: the same answers as StockRepository's, from cloud rows. The read
// API confines "Stocks" to the operational branch, so rows without a branch never count here.
// Balances are summed on the device from every live row (two fields each). Blocking; throws what
// the read API throws.
class StockCloudRepository final
{
public:
    static constexpr int PageSize = 50;

    explicit StockCloudRepository(CloudReadApi &api);

    // Every live stock-tracked item, by product name (character codes).
    [[nodiscard]] QList<ItemBalance> itemBalancesAll();
    // One page of PageSize. Unfiltered it is the server's page in the server's order; with a
    // category or a level every matching item is read, narrowed, sorted and cut here.
    [[nodiscard]] QList<ItemBalance> itemBalances(const StockFilter &filter, int offset,
                                                  const QString &search);
    [[nodiscard]] StockSummary summary(qint64 lowThreshold);
    // Pages of PageSize movements, newest first; ids are used as given.
    [[nodiscard]] QList<StockMovementRow> allMovements(int offset);
    [[nodiscard]] QList<StockMovementRow> itemMovements(const QString &itemId, int offset);
    [[nodiscard]] QList<StockMovementRow> movements(const QString &cardId, int offset);
    // Live cards, newest first.
    [[nodiscard]] QList<StockCard> stockCards();

private:
    [[nodiscard]] QList<Json> activeItems(const std::optional<QString> &categoryId, int limit = -1,
                                          int offset = 0, const QString &search = {});
    [[nodiscard]] QHash<QString, qint64> balancesByItem();
    [[nodiscard]] QList<StockMovementRow> movementPage(int offset, const Json &extra = Json());

    CloudReadApi &m_api;
};

#pragma once

#include "domain/products/product_models.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class CloudReadApi;
class StockDao;
class SyncStore;

// Local balances by cloud item id, for every item of the id map (0 without stock rows). Items the
// device has never seen have no entry. Sums the whole ledger: build it once per list.
[[nodiscard]] QHash<QString, qint64> cloudStockIndex(const SyncStore &store, const StockDao &stock);
// The device's product ids by cloud product id, for every product of the id map.
[[nodiscard]] QHash<QString, QString> cloudProductLocalIds(const SyncStore &store);

// The product list and count read from the cloud: every live item and product of the tenant,
// with the branch's prices, filtered and paged here. Made afresh for each read.
class ProductsCloudRepository final
{
public:
    static constexpr int PageSize = 50;

    // branchId: none reads no branch prices. stockIndex: none while stock is not known.
    // localIds: the device's ids of the products it holds (cloudProductLocalIds), given to the
    // rows as their localId.
    ProductsCloudRepository(CloudReadApi &reader, std::optional<QString> branchId, bool includeCost,
                            std::optional<QHash<QString, qint64>> stockIndex,
                            QHash<QString, QString> localIds = {});

    // Up to PageSize rows from offset, by lower-cased name.
    [[nodiscard]] QList<ProductListItem> list(const ProductFilter &filter, int offset) const;
    [[nodiscard]] CategoryCounts categoryCounts() const;

private:
    CloudReadApi &m_reader;
    std::optional<QString> m_branchId;
    bool m_includeCost;
    std::optional<QHash<QString, qint64>> m_stockIndex;
    QHash<QString, QString> m_localIds;
};

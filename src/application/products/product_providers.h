#pragma once

#include "application/core/app_mode/app_mode.h"
#include "application/core/pagination/paged_notifier_mixin.h"
#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "domain/products/product_models.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class BranchPriceStore;
class CloudReadApi;
class ProductRepository;
class StockDao;
class SyncStore;

// Whether stock figures can be shown: always off the cloud; in pro once the ledger has been
// pulled completely (a "Stocks" watermark exists).
[[nodiscard]] bool stockFiguresKnown(AppMode mode, const SyncStore *store);

// One paged product list: each build reads the cloud rows once and sums the ledger once, and
// every page is cut from those.
class ProductsPaged final : public PagedFamilyAsyncNotifier<ProductListItem, ProductFilter>
{
public:
    static constexpr int PageSize = 50;

    // What a build reads through; snapshots taken on the GUI thread.
    struct Sources
    {
        std::shared_ptr<ProductRepository> repository;
        std::shared_ptr<CloudReadApi> reader; // none: local only; a read session once set
        bool online = false;
        std::optional<QString> branchId;
        bool includeCost = true;
        AppMode mode = AppMode::Lite;
        std::shared_ptr<SyncStore> store;
        std::shared_ptr<StockDao> stock;
        // The branch's own prices; none in lite or without an operational branch.
        std::shared_ptr<BranchPriceStore> prices;
    };

    explicit ProductsPaged(ProductFilter filter, QObject *parent = nullptr);

    // Starts a new build over sources; the next reload reads through them.
    void setSources(Sources sources);

protected:
    [[nodiscard]] QFuture<QList<ProductListItem>> fetchPage(int limit, int offset) override;

private:
    struct Build;
    std::shared_ptr<Build> m_build;
};

extern const Provider<std::shared_ptr<ProductRepository>> productRepositoryProvider;
extern const NotifierProvider<ValueNotifier<QString>> productSearchProvider;
extern const NotifierProvider<ValueNotifier<std::optional<QString>>> productCategoryFilterProvider;
extern const Provider<ProductFilter> productFilterProvider;
extern const ProviderFamily<std::shared_ptr<ProductsPaged>, ProductFilter> productsListProvider;
extern const NotifierProvider<FutureNotifier<bool>> stockFilterAvailableProvider;
extern const NotifierProvider<FutureNotifier<CategoryCounts>> productCategoryCountsProvider;

/*
 * Builds the list of remote collection sources and derives from it a lookup of foreign keys by
 * collection name. Both functions are stateless: the first wraps the given client in one shared
 * source per entry, the second only asks the finished sources for their name and references. The
 * table therefore knows just the collections in the list it was given.
 */
#include "data/sync/sync_source_list.h"

#include "data/local/attachment_storage.h"
#include "data/sync/remote/branch_item_price_remote_source.h"
#include "data/sync/remote/catalogue_sources.h"
#include "data/sync/remote/job_flow_sources.h"
#include "data/sync/remote/operational_sources.h"
#include "data/sync/remote/stocks_remote_data_source.h"

// The position of an entry matters. Before adding or moving one, compare its fkRefs() with the
// collections listed above it.
SyncSources syncSourceList(DirectusClient &client, BranchPriceStore &prices,
                           const AttachmentStorage &attachments, const SyncSourceOptions &options)
{
    // Handed only to the sources that take a cost switch; the others are built alike on every
    // device.
    const bool cost = options.includeCost;
    const QString &flow = options.jobsFlowId;
    return {
        std::make_shared<AccountsRemoteDataSource>(client),
        std::make_shared<UnitsRemoteDataSource>(client),
        std::make_shared<CategoriesRemoteDataSource>(client),
        std::make_shared<CustomersRemoteDataSource>(client),
        std::make_shared<SuppliersRemoteDataSource>(client),
        std::make_shared<DiningTablesRemoteDataSource>(client),
        std::make_shared<ProductsRemoteDataSource>(client),
        std::make_shared<ProductUnitConversionsRemoteDataSource>(client),
        std::make_shared<ItemsRemoteDataSource>(client, cost),
        std::make_shared<BranchItemPriceRemoteSource>(client, prices, cost),
        std::make_shared<ProductionRecipesRemoteDataSource>(client),
        std::make_shared<ProductionRecipeItemsRemoteDataSource>(client),
        std::make_shared<StockCardsRemoteDataSource>(client),
        std::make_shared<JobStatusesRemoteDataSource>(client, flow),
        std::make_shared<OrdersRemoteDataSource>(client),
        std::make_shared<JobStatusLogsRemoteDataSource>(client, flow),
        std::make_shared<OrderAttachmentsRemoteDataSource>(client, flow, attachments),
        std::make_shared<ProductionsRemoteDataSource>(client, cost),
        std::make_shared<ProductionMaterialsRemoteDataSource>(client, cost),
        std::make_shared<StocksRemoteDataSource>(client),
        std::make_shared<OrderItemsRemoteDataSource>(client, cost),
        std::make_shared<PurchaseRemoteDataSource>(client),
        std::make_shared<PurchaseItemsRemoteDataSource>(client),
        std::make_shared<AccountStatementsRemoteDataSource>(client),
        std::make_shared<SettingGeneralRemoteDataSource>(client),
        std::make_shared<SettingPaymentMethodsRemoteDataSource>(client),
    };
}

// Every pointer in the list must be set, as it is dereferenced unchecked. A source with no
// references still gets an entry, holding an empty list.
ForeignKeyTable foreignKeyTableOf(const SyncSources &sources)
{
    ForeignKeyTable table;
    for (const std::shared_ptr<RemoteCollectionSource> &source : sources)
        table.insert(source->collection(), source->fkRefs());
    return table;
}

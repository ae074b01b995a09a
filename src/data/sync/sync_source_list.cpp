#include "data/sync/sync_source_list.h"

#include "core/utils/app_constants.h"

namespace {

namespace C = Collection;

SyncSourceInfo source(QLatin1StringView collection, QList<ForeignKeyRef> fkRefs = {})
{
    return {QString(collection), std::move(fkRefs)};
}

ForeignKeyRef ref(const char *field, QLatin1StringView collection)
{
    return {QString::fromLatin1(field), QString(collection)};
}

} // namespace

const QList<SyncSourceInfo> &syncSourceList()
{
    static const QList<SyncSourceInfo> sources = {
        source(C::Accounts),
        source(C::Units),
        source(C::Categories, {ref("parent", C::Categories)}),
        source(C::Customers),
        source(C::Suppliers),
        source(C::DiningTables),
        source(C::Products, {ref("category", C::Categories), ref("unit", C::Units)}),
        source(C::ProductUnitConversions, {ref("product", C::Products), ref("unit", C::Units)}),
        source(C::Items, {ref("product", C::Products)}),
        source(C::BranchItemPrice),
        source(C::ProductionRecipes, {ref("item", C::Items)}),
        source(C::ProductionRecipeItems,
               {ref("recipe", C::ProductionRecipes), ref("material_item", C::Items)}),
        source(C::StockCards),
        source(C::JobStatuses),
        source(C::Orders, {ref("customer", C::Customers), ref("dining_table", C::DiningTables),
                           ref("job_status", C::JobStatuses)}),
        source(C::JobStatusLogs, {ref("orders", C::Orders), ref("status_from", C::JobStatuses),
                                  ref("status_to", C::JobStatuses)}),
        source(C::OrderAttachments,
               {ref("orders", C::Orders), ref("job_status_log", C::JobStatusLogs)}),
        source(C::Productions, {ref("item", C::Items), ref("orders", C::Orders)}),
        source(C::ProductionMaterials,
               {ref("production", C::Productions), ref("material_item", C::Items)}),
        source(C::Stocks,
               {ref("item", C::Items), ref("stock_card", C::StockCards), ref("unit", C::Units),
                ref("orders", C::Orders), ref("production", C::Productions)}),
        source(C::OrderItems,
               {ref("orders", C::Orders), ref("product", C::Products), ref("item", C::Items)}),
        source(C::Purchase, {ref("pay_from_account", C::Accounts), ref("supplier", C::Suppliers)}),
        source(C::PurchaseItems, {ref("purchase", C::Purchase), ref("product", C::Products),
                                  ref("item", C::Items), ref("unit", C::Units)}),
        source(C::AccountStatements, {ref("account", C::Accounts)}),
        source(C::SettingGeneral),
        source(C::SettingPaymentMethods, {ref("receipt_account", C::Accounts)}),
    };
    return sources;
}

ForeignKeyTable foreignKeyTableOf(const QList<SyncSourceInfo> &sources)
{
    ForeignKeyTable table;
    for (const SyncSourceInfo &source : sources)
        table.insert(source.collection, source.fkRefs);
    return table;
}

#pragma once

#include "data/local/tables/catalogue_tables.h"
#include "data/local/tables/dining_job_tables.h"
#include "data/sync/sync_tables.h"
#include "application/products/data/product_repository.h"
#include "domain/products/product_models.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

class ProviderContainer;

// The one-off reads and the one write the cashier screens start, run off the GUI thread. Each
// fails with the repository's error.
namespace PosLookups {

// At most `limit` products whose name or code holds the text.
[[nodiscard]] QFuture<QList<ProductListItem>> search(ProviderContainer &container, QString text,
                                                     int limit);
// The item a scanned or typed code names, if any.
[[nodiscard]] QFuture<std::optional<SkuMatch>> findBySku(ProviderContainer &container,
                                                         QString code);
// Every item of the product, the raw materials included.
[[nodiscard]] QFuture<QList<Item>> itemsOf(ProviderContainer &container, QString productId);
// The active branch's price of the item; none without branch prices (lite) or for an item with
// no price of its own there.
[[nodiscard]] QFuture<std::optional<BranchItemPrice>> branchPrice(ProviderContainer &container,
                                                                  QString itemId);
// The local id of a dining table picked from the cloud, copying the table here first when it is
// not on this device yet.
[[nodiscard]] QFuture<QString> tableLocalId(ProviderContainer &container, DiningTable table);

} // namespace PosLookups

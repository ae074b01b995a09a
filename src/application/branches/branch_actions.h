#pragma once

#include "data/local/tables/catalogue_tables.h"
#include "data/sync/sync_tables.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class ProviderContainer;

// What saving one row of branch price texts writes. A text left as it was loaded keeps the
// stored value (a stored cost of 12.5 is shown rounded and must not come back as 13).
struct BranchPriceEdit
{
    bool clear = false;
    std::optional<qint64> price;
    std::optional<double> cost;

    bool operator==(const BranchPriceEdit &) const = default;
};

// The branch screens' writes and one-off reads, run off the GUI thread.
namespace BranchActions {

// One item of a product with the branch price stored for it, if any.
struct ItemPrice
{
    Item item;
    std::optional<BranchItemPrice> stored;
};

// Creates a branch of the signed-in tenant in the cloud; the branch lists are read again once
// it is there. Fails without a tenant and with the server's error.
[[nodiscard]] QFuture<void> createBranch(ProviderContainer &container, QString name);

// The items of a product, one after another as the retail view looks each up, with their
// prices in the operational branch (none without a branch price repository).
[[nodiscard]] QFuture<QList<ItemPrice>> itemPrices(ProviderContainer &container, QString productId);

// Writes the edits, item by item, through the branch price repository current now; `written`
// counts those that went through before a failure stopped the rest. The future fails with that
// failure. Returns the branch written to; none (and writes nothing) without a repository.
struct PriceWrites
{
    QFuture<void> done;
    std::optional<QString> branch;
};
[[nodiscard]] PriceWrites writePrices(ProviderContainer &container, QStringList itemIds,
                                      QList<BranchPriceEdit> edits,
                                      std::shared_ptr<std::atomic<int>> written);

} // namespace BranchActions

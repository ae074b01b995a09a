#include "data/sync/remote/branch_item_price_remote_source.h"

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/remote/json_text.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/remote/cloud_row.h"
#include "data/sync/sync_store.h"

#include <QHash>
#include <QStringList>

#include <stdexcept>

using namespace CloudRow;

namespace {

// A cost as a real number: a number as it is, a text read as a decimal number.
std::optional<double> costOf(const Json &row)
{
    const Json &value = field(row, "cost");
    if (value.is_null())
        return std::nullopt;
    if (value.is_number())
        return value.get<double>();
    bool ok = false;
    const double parsed = jsonTextOf(value).value_or(QString()).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(parsed) : std::nullopt;
}

} // namespace

BranchItemPriceRemoteSource::BranchItemPriceRemoteSource(DirectusClient &client,
                                                         BranchPriceStore &prices, bool includeCost)
    // Written prices name their item by its local id.
    : RemoteCollectionSource(client, CloudCollections::get(Collection::BranchItemPrice),
                             includeCost)
    , m_prices(prices)
{}

void BranchItemPriceRemoteSource::upsertRow(DatabaseConnection &, const QString &,
                                            const Json &) const
{
    throw std::logic_error("BranchItemPrice ditulis ke sync.db via pull()");
}

void BranchItemPriceRemoteSource::applyRows(DatabaseContext &, SyncStore &store, CloudRows rows)
{
    QHash<QString, QStringList> mapped;
    for (const IdPair &pair : store.allMappings(collection()))
        mapped[pair.cloudId] << pair.localId;

    for (const Json &row : rows) {
        const std::optional<QString> cloudId = text(row, "id");
        const std::optional<QString> branch = text(row, "branch");
        const std::optional<QString> item = text(row, "item");
        if (!cloudId || !branch || !item)
            continue;
        const std::optional<QString> localItem =
            store.localIdFor(QString(Collection::Items), *item);
        if (!localItem)
            continue; // no price for an item this device does not hold

        // After a re-sync the id map is empty while the price rows stay: the row already held
        // for this branch and item is the one to overwrite, not a second one beside it.
        QString localId =
            store.localIdFor(collection(), *cloudId, text(row, "local_id")).value_or(QString());
        if (localId.isEmpty())
            localId = m_prices.idOf(*branch, *localItem).value_or(QString());
        if (localId.isEmpty())
            localId = IdGen::v4();

        QStringList merged;
        for (const QString &id : mapped.value(*cloudId)) {
            if (id != localId)
                merged << id;
        }
        QStringList stale = merged;
        // One row per branch and item: another id holding the pair gives way to the cloud's,
        // except a live price this row must not displace: this till's own whose write has not
        // reached the cloud (sent, the cloud pairs it with this row, and the next pull merges
        // them), or another cloud row's when this one is deleted. The row then waits, unwritten.
        if (const std::optional<QString> holder = m_prices.idOf(*branch, *localItem);
            holder && *holder != localId && !merged.contains(*holder)) {
            const std::optional<BranchItemPrice> live = m_prices.get(*branch, *localItem);
            const std::optional<QString> pairedWith = store.cloudIdFor(collection(), *holder);
            const bool keeps =
                live && live->id == *holder
                && (store.hasUnfinishedWrite(collection(), *holder)
                    || (boolOf(row, "is_deleted") && pairedWith && *pairedWith != *cloudId));
            if (keeps)
                continue;
            stale << *holder;
        }
        m_prices.deleteByIds(stale);

        BranchItemPrice price;
        price.id = localId;
        price.branch = *branch;
        price.item = *localItem;
        price.price = intOrNull(row, "price");
        price.cost = costOf(row);
        price.isDeleted = boolOf(row, "is_deleted");
        price.updatedAt = isoToUnix(row, "date_updated");
        m_prices.upsert(price);
        store.putMappings(collection(), {IdPair{*cloudId, localId}});
        QList<IdPair> aliases;
        for (const QString &id : std::as_const(merged))
            aliases.append({*cloudId, id});
        store.putMergedIds(collection(), aliases);
        mapped[*cloudId] = QStringList{localId};
    }
}

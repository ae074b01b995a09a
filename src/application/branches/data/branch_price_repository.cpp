/*
 * Reads and writes the prices of one branch across the local store and the cloud. Lookups of a
 * single item try the cloud first and fall back to the local row, while the full list comes from
 * the store alone. Item ids are translated in both directions through the recorder: local ids for
 * the store, cloud ids for the cloud filter. Changes build a row and a matching sync operation,
 * and both go through one write step that fixes their order.
 */
#include "application/branches/data/branch_price_repository.h"

#include "foundation/utils/date_x.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/remote/cloud_row.h"
#include "data/sync/sync_mappers.h"
#include "data/sync/sync_recorder.h"

namespace {

QString collection()
{
    return QString(Collection::BranchItemPrice);
}

QString items()
{
    return QString(Collection::Items);
}

// A missing value is sent as an explicit JSON null, so an update also removes a price that was set
// before; leaving the key out would not mention it at all.
Json nullable(const std::optional<qint64> &value)
{
    return value ? Json(*value) : Json();
}

Json nullable(const std::optional<double> &value)
{
    return value ? Json(*value) : Json();
}

} // namespace

BranchPriceRepository::BranchPriceRepository(std::shared_ptr<BranchPriceStore> store,
                                             std::shared_ptr<SyncRecorder> recorder,
                                             std::shared_ptr<CloudReadApi> reader, bool online,
                                             QString branch, bool includeCost)
    : m_store(std::move(store))
    , m_recorder(std::move(recorder))
    , m_reader(std::move(reader))
    , m_online(online)
    , m_branch(std::move(branch))
    , m_includeCost(includeCost)
{}

// An id the recorder cannot map is returned unchanged, as it may be a local id already. Without a
// recorder no mapping is possible and the id is used as given.
QString BranchPriceRepository::localItemId(const QString &itemId) const
{
    if (!m_recorder)
        return itemId;
    return m_recorder->localIdFor(items(), itemId).value_or(itemId);
}

std::optional<BranchItemPrice> BranchPriceRepository::priceFor(const QString &itemId) const
{
    // Shared by two paths: the fallback when the cloud is not used, and the check for an unsent
    // change after the cloud answered with none.
    const auto local = [&] { return m_store->get(m_branch, localItemId(itemId)); };
    return cloudFirst(
        m_reader.get(),
        [&](CloudReadApi &api) -> std::optional<BranchItemPrice> {
            if (std::optional<BranchItemPrice> found = cloudPrice(api, itemId))
                return found;
            // The cloud's "none" stands, unless the row here is a change still on its way
            // there: one cleared or removed in the cloud is not charged.
            std::optional<BranchItemPrice> here = local();
            if (here && m_recorder && m_recorder->hasUnsentWrite(collection(), here->id))
                return here;
            return std::nullopt;
        },
        local, m_online);
}

std::optional<BranchItemPrice> BranchPriceRepository::cloudPrice(CloudReadApi &api,
                                                                 const QString &itemId) const
{
    // The reverse of localItemId: the cloud knows the item by its cloud id, and an id without a
    // mapping is tried as it is.
    const QString cloudItem =
        m_recorder ? m_recorder->cloudIdFor(items(), itemId).value_or(itemId) : itemId;
    const Json filter = {{"_and",
                          {{{"branch", {{"_eq", m_branch}}}},
                           {{"item", {{"_eq", cloudItem}}}},
                           {{"is_deleted", {{"_neq", true}}}}}}};
    // A cashier's read names no cost: the server refuses a field she may not read.
    const QList<Json> rows = api.list(
        collection(),
        m_includeCost ? QStringLiteral("id,local_id,branch,item,price,cost,is_deleted,date_updated")
                      : QStringLiteral("id,local_id,branch,item,price,is_deleted,date_updated"),
        filter, QString(), 1);
    if (rows.isEmpty())
        return std::nullopt;
    const Json &row = rows.first();
    BranchItemPrice price;
    // The local id is preferred so that the result carries the same id as the row in the local
    // store. A row without one uses its cloud id, and only a row with neither gets a fresh id.
    price.id = CloudRow::text(row, "local_id").value_or(QString());
    if (price.id.isEmpty())
        price.id = CloudRow::text(row, "id").value_or(QString());
    if (price.id.isEmpty())
        price.id = IdGen::v4();
    price.branch = CloudRow::text(row, "branch").value_or(m_branch);
    // The caller's id is put back in place of the cloud's, so the result matches what was asked
    // for.
    price.item = itemId;
    price.price = CloudRow::intOrNull(row, "price");
    price.cost = SyncMappers::doubleOrNull(CloudRow::field(row, "cost"));
    price.isDeleted = CloudRow::boolOf(row, "is_deleted");
    price.updatedAt = CloudRow::isoToUnix(row, "date_updated");
    return price;
}

void BranchPriceRepository::setPrice(const QString &itemId, std::optional<qint64> price,
                                     std::optional<double> cost)
{
    const QString item = localItemId(itemId);
    // Three cases follow. A live row keeps its id and is updated; a cleared row is found by idOf,
    // keeps its id and is updated too; with neither, a new id is made and the row is created.
    const std::optional<BranchItemPrice> live = m_store->get(m_branch, item);
    // A cleared row still holds the pair; it is revived rather than inserted beside it.
    const std::optional<QString> cleared = live ? std::nullopt : m_store->idOf(m_branch, item);
    const QString id = live ? live->id : cleared.value_or(IdGen::v4());
    const BranchItemPrice row{.id = id,
                              .branch = m_branch,
                              .item = item,
                              .price = price,
                              .cost = cost,
                              .isDeleted = false,
                              .updatedAt = DateX::nowUnix()};
    // An update carries just the two values, since the row's branch and item do not change. A
    // price of 15000 without a cost gives price 15000 and cost null.
    Json payload = {{"price", nullable(price)}, {"cost", nullable(cost)}};
    QString op = QStringLiteral("update");
    if (cleared) {
        // Reviving has to lift the deleted mark in the cloud as well, or the row would stay
        // cleared there while it is live here.
        payload["is_deleted"] = false;
    } else if (!live) {
        op = QStringLiteral("create");
        // A create has to name the whole row, including the local id by which later reads match
        // the cloud's record to this one.
        payload = {{"local_id", id},           {"branch", m_branch},     {"item", item},
                   {"price", nullable(price)}, {"cost", nullable(cost)}, {"is_deleted", false}};
    }
    write(row, {collection(), op, id, payload, std::nullopt});
}

void BranchPriceRepository::clear(const QString &itemId)
{
    const std::optional<BranchItemPrice> live = m_store->get(m_branch, localItemId(itemId));
    if (!live)
        return;
    // The row is kept and only marked, with its price and cost intact; setPrice relies on finding
    // it again to reuse its id.
    BranchItemPrice row = *live;
    row.isDeleted = true;
    row.updatedAt = DateX::nowUnix();
    write(row, {collection(), QStringLiteral("delete"), row.id, Json::object(), std::nullopt});
}

void BranchPriceRepository::write(const BranchItemPrice &row, const SyncWriteOperation &operation)
{
    // Without a recorder there is nothing to send, so the local store is the only place written.
    if (!m_recorder) {
        m_store->upsert(row);
        return;
    }
    // The write is kept in the main database before the price changes here: the price lives in
    // the sync file, and should that be lost the write still reaches the cloud, from where the
    // next mirror brings the price back.
    const QList<SyncWriteOperation> kept =
        m_recorder->storeWith([&] { return QList<SyncWriteOperation>{operation}; });
    // If storeWith throws, this line is not reached and the local price stays as it was. Queueing
    // comes last and uses the operations storeWith returned, not the one passed in.
    m_store->upsert(row);
    m_recorder->enqueueAll(kept);
}

QList<BranchItemPrice> BranchPriceRepository::cachedAll() const
{
    return m_store->forBranch(m_branch);
}

/*
 * Gathers a saved order's rows in memory, then writes them through the sync sources. mirror seeds
 * m_kept with the order and its lines, then loops over the foreign keys of what is kept until no
 * parent is missing. fetch does the filtered cloud reads, and keep and isKept manage the gathered
 * rows by cloud id. The gathered rows are members that stay after mirror returns, so a further
 * call on the same object starts with them still there.
 */
#include "data/sync/held_order_mirror.h"

#include "foundation/utils/app_constants.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/remote/directus_client.h"
#include "data/remote/json_text.h"
#include "data/sync/remote/remote_collection_source.h"
#include "data/sync/sync_store.h"

#include <QSet>

#include <utility>

namespace {

namespace C = Collection;

// Takes true or the number 1 as deleted. A missing key, null or text such as "1" counts as not
// deleted.
bool isMarkedDeleted(const Json &row)
{
    const Json deleted = row.value("is_deleted", Json());
    return (deleted.is_boolean() && deleted.get<bool>())
           || (deleted.is_number() && deleted.get<double>() == 1);
}

} // namespace

// The source list is held by reference, so it must outlive this object.
HeldOrderMirror::HeldOrderMirror(DirectusClient &client, DatabaseContext &mainDb, SyncStore &store,
                                 const SyncSources &sources, QString tenantId)
    : m_client(client)
    , m_db(mainDb)
    , m_store(store)
    , m_sources(sources)
    , m_tenantId(std::move(tenantId))
{}

// The list keeps ownership of the returned pointer. Null means that no source serves the
// collection.
RemoteCollectionSource *HeldOrderMirror::sourceOf(const QString &collection) const
{
    for (const std::shared_ptr<RemoteCollectionSource> &source : m_sources) {
        if (source->collection() == collection)
            return source.get();
    }
    return nullptr;
}

QList<Json> HeldOrderMirror::fetch(const QString &collection, const Json &filter) const
{
    const RemoteCollectionSource *source = sourceOf(collection);
    if (!source)
        throw AppException(QStringLiteral("Mirror ") + collection
                           + QStringLiteral(" tidak tersedia."));
    // The tenant condition is joined to each filter, so a matching id alone cannot bring in
    // another tenant's row.
    const Json scoped = {
        {"_and", Json::array({{{"subscription", {{"_eq", m_tenantId}}}}, filter})}};
    // A limit of -1 asks Directus for all matches; without it the reply stops at the server's
    // default page size.
    const Json reply = m_client.get(DirectusClient::path({QStringLiteral("items"), collection}),
                                    {{QStringLiteral("fields"), source->fields()},
                                     DirectusClient::filterParam(scoped),
                                     {QStringLiteral("limit"), QStringLiteral("-1")}});
    // An object without "data" reads as zero rows, while {"data": null} or a reply that is not an
    // object throws.
    const Json data = reply.is_object() ? reply.value("data", Json::array()) : Json();
    if (!data.is_array())
        throw AppException(QStringLiteral("Data cloud %1 tidak dapat dibaca.").arg(collection));
    QList<Json> rows;
    for (const Json &row : data) {
        if (!row.is_object())
            throw AppException(QStringLiteral("Data cloud %1 tidak dapat dibaca.").arg(collection));
        rows.append(row);
    }
    return rows;
}

void HeldOrderMirror::keep(const QString &collection, const Json &row)
{
    const std::optional<QString> id = jsonTextOf(row, "id");
    if (!id)
        return;
    if (!m_keptOrder.contains(collection))
        m_keptOrder << collection;
    Kept &kept = m_kept[collection];
    // An id is listed once. A second copy of a row replaces the content but keeps its first
    // position.
    if (!kept.rows.contains(*id))
        kept.ids << *id;
    kept.rows.insert(*id, row);
}

bool HeldOrderMirror::isKept(const QString &collection, const QString &cloudId) const
{
    const auto kept = m_kept.constFind(collection);
    return kept != m_kept.cend() && kept->rows.contains(cloudId);
}

void HeldOrderMirror::mirror(const QString &orderId)
{
    const QString orders = QString(C::Orders);
    // An id without a pair is tried as a cloud id, which is how an order never seen on this device
    // is found.
    const QString cloudId = m_store.cloudIdFor(orders, orderId).value_or(orderId);
    const QList<Json> found = fetch(
        orders,
        {{"_or", Json::array({{{"id", {{"_eq", cloudId}}}}, {{"local_id", {{"_eq", orderId}}}}})}});
    // No match, two matches, another status and a deleted order all end in the same message.
    if (found.size() != 1 || jsonTextOf(found.first(), "status") != QString(DocStatus::Saved)
        || isMarkedDeleted(found.first()))
        throw AppException(
            QStringLiteral("Pesanan pending sudah tidak tersedia. Segarkan daftar."));
    const Json &order = found.first();
    keep(orders, order);
    for (const Json &line :
         fetch(QString(C::OrderItems), {{"orders", {{"_eq", order.value("id", Json())}}}}))
        keep(QString(C::OrderItems), line);

    // Parents of parents come in on the next pass, when the rows just kept are looked at.
    for (;;) {
        // The scan only collects ids and keep runs after it, so m_keptOrder and m_kept do not
        // change while they are iterated.
        QStringList parents;
        QHash<QString, QStringList> missing;
        for (const QString &collection : std::as_const(m_keptOrder)) {
            // Not null here: a collection is kept only after fetch or the parent check below found
            // its source.
            const RemoteCollectionSource *source = sourceOf(collection);
            const Kept &kept = m_kept[collection];
            for (const QString &id : kept.ids) {
                for (const ForeignKeyRef &ref : source->fkRefs()) {
                    const std::optional<QString> parentId =
                        jsonTextOf(kept.rows[id], ref.field.toUtf8().constData());
                    // Two lines with product 7 ask for it once, and rows that refer to each other
                    // cannot keep the loop going.
                    if (!parentId || parentId->isEmpty() || isKept(ref.collection, *parentId)
                        || missing.value(ref.collection).contains(*parentId))
                        continue;
                    if (!parents.contains(ref.collection))
                        parents << ref.collection;
                    missing[ref.collection] << *parentId;
                }
            }
        }
        if (parents.isEmpty())
            break;
        for (const QString &parent : std::as_const(parents)) {
            RemoteCollectionSource *source = sourceOf(parent);
            if (!source)
                throw AppException(QStringLiteral("Relasi ") + parent
                                   + QStringLiteral(" tidak tersedia."));
            const QStringList ids = missing.value(parent);
            QList<Json> rows;
            if (!source->fields().isEmpty()) {
                rows = fetch(parent, {{"id", {{"_in", ids}}}});
            } else {
                // Sources read through a flow come whole; only the rows asked for are kept.
                const QSet<QString> wanted(ids.cbegin(), ids.cend());
                for (const Json &row : source->fetchRaw(m_tenantId, std::nullopt)) {
                    // A row without an id becomes an empty text, which never matches because empty
                    // parent ids were skipped above.
                    if (wanted.contains(jsonTextOf(row, "id").value_or(QString())))
                        rows.append(row);
                }
            }
            for (const Json &row : rows)
                keep(parent, row);
            // A parent the cloud did not return stops the mirror before any write. This also
            // guarantees that each pass makes progress.
            for (const QString &id : ids) {
                if (!isKept(parent, id))
                    throw AppException(QStringLiteral("Relasi ") + parent
                                       + QStringLiteral(" pesanan tidak dapat dibaca."));
            }
        }
    }

    // Follows m_sources and not m_keptOrder, which begins with the order itself, so the write
    // order is that of the source list.
    for (const std::shared_ptr<RemoteCollectionSource> &source : m_sources) {
        const auto kept = m_kept.constFind(source->collection());
        if (kept == m_kept.cend())
            continue;
        CloudRows rows;
        for (const QString &id : kept->ids)
            rows.append(kept->rows.value(id));
        source->applyRows(m_db, m_store, std::move(rows));
    }
}

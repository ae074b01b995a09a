/*
 * Drains the due outbox creates of one collection in rounds, each moving from the cheapest way of
 * settling an entry to the dearest. Entries with a known pair are marked done at once, the others
 * are looked up in the cloud by key, those not found are bulk created, and what remains goes
 * through the single push. Within a round an entry passes from list to list, and the count of
 * moved entries decides whether another round is worth making. Pairs and done marks are committed
 * in steps, so a later failure does not undo earlier ones.
 */
#include "data/sync/collection_pusher.h"

#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/remote/directus_client.h"
#include "data/remote/json_text.h"
#include "data/sync/direct_writer.h"
#include "data/sync/outbox_pusher.h"
#include "data/sync/sync_keys.h"
#include "data/sync/sync_store.h"

#include <QSet>

#include <optional>
#include <utility>

namespace {

// An entry and the payload it goes out with.
struct Prepared
{
    SyncOutboxData entry;
    Json payload;
};

// Local id -> cloud id of answer rows that carry both.
QHash<QString, QString> pairsOf(const QList<Json> &rows)
{
    // Should two rows carry the same local id, the later one in the answer wins.
    QHash<QString, QString> pairs;
    for (const Json &row : rows) {
        const std::optional<QString> localId = jsonTextOf(row, "local_id");
        const std::optional<QString> cloudId = jsonTextOf(row, "id");
        if (localId && cloudId)
            pairs.insert(*localId, *cloudId);
    }
    return pairs;
}

// A "data" that is a single object gives an empty list, as a missing one does, and elements that
// are not objects are dropped.
QList<Json> arrayOf(const Json &answer)
{
    const Json data = answer.is_object() ? answer.value("data", Json()) : Json();
    QList<Json> rows;
    if (!data.is_array())
        return rows;
    for (const Json &row : data) {
        if (row.is_object())
            rows.append(row);
    }
    return rows;
}

} // namespace

CollectionPusher::CollectionPusher(DirectusClient &client, SyncStore &store, DirectWriter &writer,
                                   OutboxPusher &pusher, QString tenantId)
    : m_client(client)
    , m_store(store)
    , m_writer(writer)
    , m_pusher(pusher)
    , m_tenantId(std::move(tenantId))
{}

CollectionPushResult CollectionPusher::push(const QString &collection, const Progress &progress)
{
    CollectionPushResult result;
    // The count grows even without a progress callback; an empty one only ends the loop.
    const auto completed = [&](int count) {
        result.ok += count;
        for (int i = 0; i < count && progress; ++i)
            progress();
    };
    // Pairs and done marks of a page are committed together.
    const auto settle = [&](const QList<std::pair<SyncOutboxData, QString>> &found) {
        // Counting waits until the transaction has returned, so entries whose commit threw are
        // reported neither in ok nor to progress.
        m_store.transaction([&] {
            for (const auto &[entry, cloudId] : found)
                m_store.putMapping(collection, entry.localPk, cloudId);
            for (const auto &[entry, cloudId] : found)
                m_store.markDone(entry.id);
        });
        completed(int(found.size()));
    };

    // The due entries are read afresh each round, so the loop needs proof of headway or deferred
    // entries would keep it running forever. For example, with five due, three done, one errored
    // and one deferred, moved is 4 and another round runs; if that one gets just the deferred
    // entry and defers it again, moved is 0 and the loop ends.
    for (;;) {
        const QList<SyncOutboxData> due =
            m_store.pendingForCollection(collection, Clock::nowUnix());
        if (due.isEmpty())
            break;
        int moved = 0;

        QList<SyncOutboxData> unmapped;
        for (const SyncOutboxData &entry : due) {
            // A pair may exist from an earlier send whose entry was not marked done; such an entry
            // needs no request.
            if (m_store.cloudIdFor(collection, entry.localPk)) {
                m_store.markDone(entry.id);
                completed(1);
                ++moved;
            } else {
                unmapped.append(entry);
            }
        }

        QList<Prepared> toCreate;
        QList<SyncOutboxData> unsettled;
        if (!unmapped.isEmpty()) {
            // Looked up by the key each row goes out with; a row without one is not looked up.
            QList<std::pair<Prepared, std::optional<QString>>> keyed;
            QStringList keys;
            for (const SyncOutboxData &entry : unmapped) {
                Json decoded = Json::parse(entry.payload.toStdString(), nullptr, false);
                if (decoded.is_discarded() || !decoded.is_object())
                    decoded = Json(); // the single write records what is wrong with it
                else
                    decoded = SyncKeys::withOwnKey(collection, QStringLiteral("create"),
                                                   entry.localPk, decoded, entry.id);
                std::optional<QString> key =
                    SyncKeys::cloudKeyOf(collection, entry.localPk, decoded);
                if (key)
                    keys << *key;
                keyed.append({{entry, std::move(decoded)}, std::move(key)});
            }
            const QHash<QString, QString> held = findCloudIdsByLocalIds(collection, keys);
            QList<std::pair<SyncOutboxData, QString>> found;
            QList<std::pair<QString, QString>> foundKeys;
            for (const auto &[item, key] : std::as_const(keyed)) {
                // An entry without a key takes the end iterator, the same as a key the cloud does
                // not hold. It is then created if its payload is an object, and otherwise goes to
                // the single push.
                if (const auto cloudId = key ? held.constFind(*key) : held.cend();
                    cloudId != held.cend()) {
                    found.append({item.entry, *cloudId});
                    foundKeys.append({item.entry.localPk, *key});
                } else if (item.payload.is_object()) {
                    toCreate.append(item);
                } else {
                    unsettled.append(item.entry);
                }
            }
            // Keys are kept before the pairs are stored, the same order as in
            // DirectWriter::create: a failure between the two may leave a stock key without its
            // pair, but not a pair without its key.
            m_writer.keepSentKeys(collection, foundKeys);
            settle(found);
            moved += int(found.size());
        }

        // An entry whose payload cannot be prepared yet joins no list and does not count as moved.
        // If the row it waits for gets its cloud id later in this round, that counts as headway,
        // and the next round can send the entry.
        QList<Prepared> prepared;
        for (const auto &[entry, decoded] : std::as_const(toCreate)) {
            try {
                const std::optional<Json> payload = m_writer.preparePayload(
                    collection, DirectWriter::withBranch(collection, decoded, entry.branch));
                if (payload)
                    prepared.append({entry, *payload});
                // Otherwise a row it refers to is not in the cloud yet: left for a later pass.
            } catch (const std::exception &) {
                unsettled.append(entry); // its picture could not go up; retried alone
            }
        }

        if (!prepared.isEmpty()) {
            QList<Json> payloads;
            for (const Prepared &item : prepared)
                payloads.append(item.payload);
            // Stays empty when the bulk request throws, which is how the loop below knows to send
            // each prepared entry to the single push.
            std::optional<QHash<QString, QString>> created;
            try {
                created = pairsOf(bulkCreate(collection, payloads));
            } catch (const std::exception &) {
                // A refused bulk request is no failure of the push: its entries go one by one.
            }
            QList<std::pair<SyncOutboxData, QString>> found;
            QList<std::pair<QString, QString>> foundKeys;
            for (const Prepared &item : prepared) {
                // The answer is matched by the key that was sent, which need not be the local pk.
                // With local_id A sent for local pk 7, the row is found under A, while the pair is
                // stored for 7.
                const QString key =
                    jsonTextOf(item.payload, "local_id").value_or(item.entry.localPk);
                // A row missing from the answer gives an empty id, so only that entry falls back
                // to the single push while the rest of the page is settled.
                const QString cloudId = created ? created->value(key) : QString();
                if (cloudId.isEmpty()) {
                    unsettled.append(item.entry);
                } else {
                    found.append({item.entry, cloudId});
                    foundKeys.append({item.entry.localPk, key});
                }
            }
            m_writer.keepSentKeys(collection, foundKeys);
            settle(found);
            moved += int(found.size());
        }

        // An errored entry counts as moved because it has been dealt with; a deferred one does
        // not, since it is still waiting.
        for (const SyncOutboxData &entry : unsettled) {
            switch (m_pusher.pushOneSafe(entry)) {
            case PushOutcome::Done:
                completed(1);
                ++moved;
                break;
            case PushOutcome::Errored:
                ++result.failed;
                ++moved;
                break;
            case PushOutcome::Deferred:
                break;
            }
        }
        if (moved == 0)
            break;
    }
    // Read from the store rather than worked out from ok and failed, so it also covers entries
    // that were not due during this push.
    result.pending = m_store.pendingCountForCollection(collection);
    return result;
}

QHash<QString, QString> CollectionPusher::findCloudIdsByLocalIds(const QString &collection,
                                                                 const QStringList &localIds)
{
    if (localIds.isEmpty())
        return {};
    // A stock row an earlier version paired is known by that pair's cloud id.
    QStringList keys;
    QSet<QString> named;
    for (const QString &key : localIds) {
        if (const std::optional<QString> cloudId = SyncKeys::cloudIdOfPairedKey(collection, key))
            named.insert(*cloudId);
        else
            keys << key;
    }
    // At least one condition is present, as localIds is not empty. Two plain keys and one paired
    // key give an "_or" of two local ids and one cloud id, while plain keys alone give the single
    // condition without "_or". The tenant condition applies in both cases.
    Json which = Json::array();
    if (!keys.isEmpty())
        which.push_back({{"local_id", {{"_in", keys}}}});
    if (!named.isEmpty())
        which.push_back({{"id", {{"_in", QStringList(named.cbegin(), named.cend())}}}});
    // One JSON filter: a local id holding "," stays one id.
    const Json filter = {
        {"_and", Json::array({{{"subscription", {{"_eq", m_tenantId}}}},
                              which.size() == 1 ? which.front() : Json{{"_or", which}}})}};
    const Json answer = m_client.get(DirectusClient::path({QStringLiteral("items"), collection}),
                                     {DirectusClient::filterParam(filter),
                                      {QStringLiteral("fields"), QStringLiteral("id,local_id")},
                                      {QStringLiteral("limit"), QString::number(localIds.size())}});
    const QList<Json> rows = arrayOf(answer);
    QHash<QString, QString> found = pairsOf(rows);
    // Rows asked for by cloud id must also be filed under their paired key, because push looks up
    // the key it sent and the row's own local_id may differ or be missing.
    for (const Json &row : rows) {
        if (const std::optional<QString> id = jsonTextOf(row, "id"); id && named.contains(*id))
            found.insert(SyncKeys::pairedStockKey(*id), *id);
    }
    return found;
}

QList<Json> CollectionPusher::bulkCreate(const QString &collection, const QList<Json> &payloads)
{
    // The payloads go as one array even when there is just one, and errors pass to the caller,
    // where push turns them into single sends.
    Json body = Json::array();
    for (const Json &payload : payloads)
        body.push_back(payload);
    const Json answer =
        m_client.post(DirectusClient::path({QStringLiteral("items"), collection}), body,
                      {{QStringLiteral("fields"), QStringLiteral("id,local_id")}});
    return arrayOf(answer);
}

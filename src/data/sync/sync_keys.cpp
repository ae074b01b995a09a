/*
 * Builds and reads the keys stock rows go by in the cloud, and settles which key a payload goes
 * out with. Other collections fall back to the local key; a stock create without a usable key is
 * found by lacksOwnKey, which rests on cloudKeyOf, and is keyed through withKey. The functions
 * share no changing state and answer with copies of the payload.
 */
#include "data/sync/sync_keys.h"

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/remote/json_text.h"

namespace {

const QString kStockKeyPrefix = QStringLiteral("stock:");
const QString kPairedKeyPrefix = QStringLiteral("cloud:");

} // namespace

QString SyncKeys::newStockKey()
{
    return kStockKeyPrefix + IdGen::v4();
}

QString SyncKeys::saleStockKey(const QString &orderId, const QString &localPk)
{
    return QStringLiteral("checkout:%1:stock:%2").arg(orderId, localPk);
}

QString SyncKeys::queuedStockKey(const QString &outboxId)
{
    return kStockKeyPrefix + outboxId;
}

QString SyncKeys::pairedStockKey(const QString &cloudId)
{
    return kPairedKeyPrefix + cloudId;
}

std::optional<QString> SyncKeys::cloudIdOfPairedKey(const QString &collection, const QString &key)
{
    // The bare prefix names no row and gives none; "cloud:17" gives "17".
    if (collection != Collection::Stocks || !key.startsWith(kPairedKeyPrefix)
        || key.size() == kPairedKeyPrefix.size())
        return std::nullopt;
    return key.mid(kPairedKeyPrefix.size());
}

bool SyncKeys::localKeyIsCloudKey(const QString &collection)
{
    return collection != Collection::Stocks;
}

std::optional<QString> SyncKeys::cloudKeyOf(const QString &collection, const QString &localPk,
                                            const Json &payload)
{
    std::optional<QString> key = jsonTextOf(payload, "local_id");
    // An empty local_id counts as absent, so other collections fall back to localPk.
    if (key && key->isEmpty())
        key.reset();
    if (localKeyIsCloudKey(collection))
        return key ? key : std::optional(localPk);
    // For localPk "12", a local_id of "12" gives none, while "stock:ab" is returned.
    if (key && *key == localPk)
        return std::nullopt; // the till's count, which other tills share
    return key;
}

bool SyncKeys::lacksOwnKey(const QString &collection, const QString &op, const QString &localPk,
                           const Json &payload)
{
    return op == QLatin1String("create") && !localKeyIsCloudKey(collection)
           && !cloudKeyOf(collection, localPk, payload);
}

Json SyncKeys::withKey(const Json &payload, const QString &key)
{
    Json keyed = payload.is_object() ? payload : Json::object();
    keyed["local_id"] = key;
    return keyed;
}

Json SyncKeys::withOwnKey(const QString &collection, const QString &op, const QString &localPk,
                          const Json &payload, const QString &outboxId)
{
    // Without an outbox id, every keyless entry would get the same key, "stock:".
    if (!payload.is_object() || outboxId.isEmpty()
        || !lacksOwnKey(collection, op, localPk, payload))
        return payload;
    return withKey(payload, queuedStockKey(outboxId));
}

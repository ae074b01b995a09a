#include "data/sync/sync_keys.h"

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/remote/json_text.h"

namespace {

const QString kStockKeyPrefix = QStringLiteral("stock:");

} // namespace

QString SyncKeys::newStockKey()
{
    return kStockKeyPrefix + IdGen::v4();
}

bool SyncKeys::localKeyIsCloudKey(const QString &collection)
{
    return collection != Collection::Stocks;
}

std::optional<QString> SyncKeys::cloudKeyOf(const QString &collection, const QString &localPk,
                                            const Json &payload)
{
    std::optional<QString> key = jsonTextOf(payload, "local_id");
    if (key && key->isEmpty())
        key.reset();
    if (localKeyIsCloudKey(collection))
        return key ? key : std::optional(localPk);
    if (key && *key == localPk)
        return std::nullopt; // the till's count, which other tills share
    return key;
}

Json SyncKeys::withOwnKey(const QString &collection, const QString &op, const QString &localPk,
                          const Json &payload, const QString &outboxId)
{
    if (op != QLatin1String("create") || !payload.is_object() || outboxId.isEmpty()
        || cloudKeyOf(collection, localPk, payload))
        return payload;
    Json keyed = payload;
    keyed["local_id"] = kStockKeyPrefix + outboxId;
    return keyed;
}

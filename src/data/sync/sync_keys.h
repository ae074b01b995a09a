#pragma once

#include "foundation/utils/json_fwd.h"

#include <QString>

#include <optional>

// The key ("local_id") a row this device creates carries in the cloud. The cloud finds a create
// sent again by that key within the whole tenant, so it must be one no other device of the
// tenant can produce. A row keyed by a UUID, or by a name that means one row of the tenant (a
// setting, a payment method, a default unit or account), sends that key. A stock row's local
// key is the integer the database counted, which every till counts from 1: it sends a key of its
// own instead, while the outbox, the kept writes and the id map go on naming it by its integer.
// Every form such a key takes is built here.
namespace SyncKeys {

// A fresh key for a stock row that is not one of a sale's own: "stock:" and a UUID.
[[nodiscard]] QString newStockKey();
// The key of a sale's stock row: "checkout:" + the order id + ":stock:" + its local id. A
// timed-out batch sent again, from the outbox too, finds the rows the cloud already wrote.
[[nodiscard]] QString saleStockKey(const QString &orderId, const QString &localPk);
// The key a stock row's create queued without one (by an older version) goes out with:
// "stock:" + its outbox id, the same at every send of that entry.
[[nodiscard]] QString queuedStockKey(const QString &outboxId);
// What a stock row paired by a version that kept no keys is known by when the till holds no key
// of it: "cloud:" + the cloud id of its pair. Wherever a stock row's key is looked up, such a key
// names that cloud row.
[[nodiscard]] QString pairedStockKey(const QString &cloudId);
// The cloud id a stock row's paired key names; none for any other key.
[[nodiscard]] std::optional<QString> cloudIdOfPairedKey(const QString &collection,
                                                        const QString &key);

// Whether a row of the collection is known to the cloud by its local key; false for stock rows,
// which a look-up by local key would find among other tills' rows.
[[nodiscard]] bool localKeyIsCloudKey(const QString &collection);

// The key a payload goes out with: its "local_id", else the local key; none for a stock row
// whose payload carries no key of its own.
[[nodiscard]] std::optional<QString> cloudKeyOf(const QString &collection, const QString &localPk,
                                                const Json &payload);

// Whether the write creates a stock row whose payload carries no key of its own yet.
[[nodiscard]] bool lacksOwnKey(const QString &collection, const QString &op, const QString &localPk,
                               const Json &payload);

// The payload with key as its "local_id".
[[nodiscard]] Json withKey(const Json &payload, const QString &key);

// The payload of a stock row's create queued without a key of its own (by an older version),
// keyed by queuedStockKey. Others unchanged.
[[nodiscard]] Json withOwnKey(const QString &collection, const QString &op, const QString &localPk,
                              const Json &payload, const QString &outboxId);

} // namespace SyncKeys

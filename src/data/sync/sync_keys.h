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
namespace SyncKeys {

// A fresh key for a stock row that is not one of a sale's own.
[[nodiscard]] QString newStockKey();

// Whether a row of the collection is known to the cloud by its local key; false for stock rows,
// which a look-up by local key would find among other tills' rows.
[[nodiscard]] bool localKeyIsCloudKey(const QString &collection);

// The key a payload goes out with: its "local_id", else the local key; none for a stock row
// whose payload carries no key of its own.
[[nodiscard]] std::optional<QString> cloudKeyOf(const QString &collection, const QString &localPk,
                                                const Json &payload);

// The payload of a stock row's create queued without a key of its own (by an older version):
// keyed "stock:" + its outbox id, the same at every send of that entry. Others unchanged.
[[nodiscard]] Json withOwnKey(const QString &collection, const QString &op, const QString &localPk,
                              const Json &payload, const QString &outboxId);

} // namespace SyncKeys

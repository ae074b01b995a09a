#pragma once

#include "foundation/utils/json.h"

#include <QString>

#include <optional>

// One write of a checkout batch: a local row's change as the repository built it.
struct SyncWriteOperation
{
    QString collection;
    QString op; // "create", "update" or "delete"
    QString localPk;
    Json payload = Json::object(); // snake_case keys; reference fields hold local ids
    std::optional<QString> branch;
    // The outbox entry id the write was given when its local change was stored; none for a
    // write queued under a new id.
    std::optional<QString> outboxId{};
    // The payload as kept beside its change, which its outbox entry takes too; empty for a write
    // not kept.
    QString keptPayload{};

    bool operator==(const SyncWriteOperation &) const = default;
};

#pragma once

#include "core/utils/json.h"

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

    bool operator==(const SyncWriteOperation &) const = default;
};

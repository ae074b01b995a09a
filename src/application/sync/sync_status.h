#pragma once

#include "application/core/app_mode/app_mode.h"

#include <optional>

enum class SyncState { Pending, Failed, Offline, NoLiveUpdates };

struct SyncSummary
{
    int dead = 0;
    int pending = 0;
    SyncState state = SyncState::Pending;

    bool operator==(const SyncSummary &) const = default;
};

// The top-bar indicator: offline outranks failed, failed outranks pending, and pending a realtime
// socket refused for the account's sockets being all in use (`socketsFull`), which the sync
// status page explains; none when all is in the cloud or in lite. Counts that are loading or
// failed are passed as 0.
[[nodiscard]] std::optional<SyncSummary> syncSummaryFor(AppMode mode, bool online, int pending,
                                                        int dead, bool socketsFull = false);

/*
 * Tests the conditions from most to least urgent and returns at the first match, so the order of
 * the ifs is the ranking: dead 2 and pending 5 give Failed online but Offline without a
 * connection, with both counts kept.
 */
#include "application/sync/sync_status.h"

std::optional<SyncSummary> syncSummaryFor(AppMode mode, bool online, int pending, int dead,
                                          bool socketsFull)
{
    if (mode != AppMode::Pro)
        return std::nullopt;
    if (!online)
        return SyncSummary{dead, pending, SyncState::Offline};
    if (dead > 0)
        return SyncSummary{dead, pending, SyncState::Failed};
    if (pending != 0)
        return SyncSummary{0, pending, SyncState::Pending};
    if (socketsFull)
        return SyncSummary{0, 0, SyncState::NoLiveUpdates};
    return std::nullopt;
}

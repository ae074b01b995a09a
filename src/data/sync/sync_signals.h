#pragma once

#include "foundation/utils/change_notifier.h"

// A change signal: a counter that only grows; watchers recompute when it moves.
class RevisionCounter : public ValueNotifier<int>
{
public:
    RevisionCounter()
        : ValueNotifier<int>(0)
    {}
    // Call after the change has committed.
    int bump()
    {
        set(state() + 1);
        return state();
    }
};

class DataRevision final : public RevisionCounter
{
};
class SyncRevision final : public RevisionCounter
{
};
class CollectionRevision final : public RevisionCounter
{
};
class LocalWriteSignal final : public RevisionCounter
{
};
class SyncQueueRevision final : public RevisionCounter
{
};

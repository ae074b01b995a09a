/*
 * Runs guarded saves and clears under one recursive lock, so a callback may call either method
 * again on its own thread.
 */
#include "foundation/utils/session_epoch.h"

bool SessionEpoch::runIfCurrent(quint64 epoch, const std::function<void()> &save)
{
    const std::lock_guard lock(m_mutex);
    if (!isCurrent(epoch))
        return false;
    save();
    return true;
}

void SessionEpoch::runExclusive(const std::function<void()> &clear)
{
    const std::lock_guard lock(m_mutex);
    clear();
}

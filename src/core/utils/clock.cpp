/*
 * Gives the current time, or a fixed one while a ScopedFixedClock exists. The override is a single
 * atomic shared by all threads, and a ScopedFixedClock puts back the value it replaced, so nested
 * ones must end in reverse order.
 */
#include "core/utils/clock.h"

#include <QDateTime>

#include <atomic>
#include <limits>

namespace {

// The lowest qint64 marks "no override", which leaves 0, the epoch itself, free to be fixed.
constexpr qint64 kNoOverride = std::numeric_limits<qint64>::min();
std::atomic<qint64> fixedMs{kNoOverride};

} // namespace

qint64 Clock::nowMs()
{
    const qint64 fixed = fixedMs.load();
    return fixed == kNoOverride ? QDateTime::currentMSecsSinceEpoch() : fixed;
}

qint64 Clock::nowUnix()
{
    return nowMs() / 1000;
}

ScopedFixedClock::ScopedFixedClock(qint64 unixSeconds)
    : m_previous(fixedMs.exchange(unixSeconds * 1000))
{}

ScopedFixedClock::~ScopedFixedClock()
{
    fixedMs.store(m_previous);
}

void ScopedFixedClock::setUnix(qint64 unixSeconds)
{
    fixedMs.store(unixSeconds * 1000);
}

void ScopedFixedClock::advance(qint64 seconds)
{
    fixedMs.fetch_add(seconds * 1000);
}

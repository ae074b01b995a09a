/*
 * Reads the system clock unless process-wide atomics hold an override, which ScopedFixedClock
 * swaps in and puts back, so nested instances must end in reverse order of their making.
 */
#include "foundation/utils/clock.h"

#include <QDateTime>

#include <atomic>
#include <limits>

namespace {

constexpr qint64 kNoOverride = std::numeric_limits<qint64>::min();
std::atomic<qint64> fixedMs{kNoOverride};
std::atomic<qint64> stepMs{0};

} // namespace

qint64 Clock::nowMs()
{
    if (fixedMs.load() == kNoOverride)
        return QDateTime::currentMSecsSinceEpoch();
    // fetch_add returns the value before the step: fixed at 5000 with a step of 1000, readings
    // give 5000, then 6000.
    return fixedMs.fetch_add(stepMs.load());
}

qint64 Clock::nowUnix()
{
    return nowMs() / 1000;
}

ScopedFixedClock::ScopedFixedClock(qint64 unixSeconds)
    : m_previous(fixedMs.exchange(unixSeconds * 1000))
    , m_previousStep(stepMs.exchange(0))
{}

ScopedFixedClock::~ScopedFixedClock()
{
    stepMs.store(m_previousStep);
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

void ScopedFixedClock::advanceOnEveryRead(qint64 seconds)
{
    stepMs.store(seconds * 1000);
}

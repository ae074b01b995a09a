#pragma once

#include <QtGlobal>

// Every "now" of the application reads this clock; tests fix it with ScopedFixedClock.
namespace Clock {

// Current instant in milliseconds since the epoch.
[[nodiscard]] qint64 nowMs();
// Current instant in unix seconds.
[[nodiscard]] qint64 nowUnix();

} // namespace Clock

// Fixes the clock at a given instant for the lifetime of the object (tests only).
class ScopedFixedClock final
{
public:
    explicit ScopedFixedClock(qint64 unixSeconds);
    ~ScopedFixedClock();
    ScopedFixedClock(const ScopedFixedClock &) = delete;
    ScopedFixedClock &operator=(const ScopedFixedClock &) = delete;

    void setUnix(qint64 unixSeconds);
    void advance(qint64 seconds);
    // From now on every reading answers, then moves the clock on by `seconds`.
    void advanceOnEveryRead(qint64 seconds);

private:
    qint64 m_previous;
    qint64 m_previousStep;
};

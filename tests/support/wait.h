#pragma once

#include <QTest>

#include <functional>
#include <utility>

// How long a test waits for asynchronous work (a worker's read, a queued reply, an animation):
// long enough for a loaded two-core machine; only a failing test ever waits this long.
inline constexpr int kAsyncWaitMs = 15000;

// True as soon as the condition holds, with events and timers handled meanwhile; false when it
// still does not after the timeout.
template<typename Condition>
bool waitUntil(Condition condition, int timeoutMs = kAsyncWaitMs)
{
    return QTest::qWaitFor(std::move(condition), timeoutMs);
}

// For "nothing more happens" checks: true when the condition stays false for the whole quiet
// period, with events and timers handled meanwhile. A positive wait uses waitUntil.
inline bool staysFalse(const std::function<bool()> &condition, int quietMs = 200)
{
    return !QTest::qWaitFor(condition, quietMs);
}

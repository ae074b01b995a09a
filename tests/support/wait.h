#pragma once

#include <QTest>

#include <functional>

// For "nothing more happens" checks: true when the condition stays false for the whole quiet
// period, with events and timers handled meanwhile. A positive wait uses QTest::qWaitFor.
inline bool staysFalse(const std::function<bool()> &condition, int quietMs = 200)
{
    return !QTest::qWaitFor(condition, quietMs);
}

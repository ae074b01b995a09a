#pragma once

// The sizes of a bench's shop. The test command runs every bench once as a smoke run
// (scripts/bench-smoke sets BRINDO_BENCH_SMOKE): each shop small enough to be built in a moment,
// so that a bench that no longer runs fails the run. A smoke run's figures mean nothing.

#include <QtGlobal>

namespace BenchSize {

inline bool smoke()
{
    return qEnvironmentVariableIsSet("BRINDO_BENCH_SMOKE");
}

// full in a measuring run, small in a smoke run.
inline int of(int full, int small)
{
    return smoke() ? small : full;
}

} // namespace BenchSize

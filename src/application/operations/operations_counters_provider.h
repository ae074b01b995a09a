#pragma once

#include "application/core/providers/async_value.h"
#include "application/core/providers/provider_container.h"
#include "domain/operations/operations_counters.h"

// A source's count as the counters take it: its answer; while it reloads or after a failed read
// the last count it or the counters held (0 before any).
[[nodiscard]] int countersValueOf(const AsyncValue<int> &source, int last);

// The four counts; a module that is switched off counts 0 and its source is not read.
// Recomputed when a switch or a source changes (the sources follow the operational branch).
extern const Provider<OperationsCounters> operationsCountersProvider;

#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"

// A count a module publishes for the operations counters: loading, the count, or the failure of
// its read (keeping the last count).
using CountSource = FutureNotifier<int>;

// The four sources of the operations counters, read only while their module is on. Each is a
// seam that the module's own provider feeds once the module is built: the self-order inbox
// (entries of the operational branch with status "Incoming"), the dining-table board (entries
// holding an open order), the unfinished jobs and the held orders (at most 200); each counts its
// module's list.
extern const NotifierProvider<CountSource> incomingSelfOrderCountSourceProvider;
extern const NotifierProvider<CountSource> occupiedTableCountSourceProvider;
extern const NotifierProvider<CountSource> activeJobCountSourceProvider;
extern const NotifierProvider<CountSource> heldOrderCountSourceProvider;

/*
 * Combines the module switches and the count sources into one set of counters. Each run starts
 * from zeros and takes a missing answer from the previous result, so a badge does not drop to 0
 * while its source loads.
 */
#include "application/operations/operations_counters_provider.h"

#include "application/operations/operations_counter_sources.h"
#include "application/settings/feature_flags.h"

#include <optional>

int countersValueOf(const AsyncValue<int> &source, int last)
{
    return source.hasValue() ? source.value() : last;
}

const Provider<OperationsCounters>
    operationsCountersProvider(QStringLiteral("operationsCountersProvider"), [](ProviderRef &ref) {
        const OperationsCounters last =
            ref.previous<OperationsCounters>().value_or(OperationsCounters{});
        const auto count = [&ref](const NotifierProvider<CountSource> &source, int lastCount) {
            return countersValueOf(ref.watch(source)->state(), lastCount);
        };
        // A module that is off leaves its 0 in the result, and that 0 is the previous count of the
        // next run: 5, switched off, then on again shows 0 until the source answers.
        OperationsCounters counters;
        if (ref.watch(featureEnabledProvider(QString(FeatureKeys::SelfOrder))))
            counters.incomingSelfOrders =
                count(incomingSelfOrderCountSourceProvider, last.incomingSelfOrders);
        if (ref.watch(featureEnabledProvider(QString(FeatureKeys::Tables))))
            counters.occupiedTables = count(occupiedTableCountSourceProvider, last.occupiedTables);
        if (ref.watch(featureEnabledProvider(QString(FeatureKeys::JobStatus))))
            counters.activeJobs = count(activeJobCountSourceProvider, last.activeJobs);
        // Held orders have no feature switch, so this source is watched in each run.
        counters.pendingOrders = count(heldOrderCountSourceProvider, last.pendingOrders);
        return counters;
    });

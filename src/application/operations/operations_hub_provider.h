#pragma once

#include "application/core/providers/provider_container.h"
#include "data/local/daos/job_dao.h"
#include "application/operations/operations_hub_model.h"
#include "application/self_order/data/self_order_models.h"

#include <QList>

// Everything the operations hub shows, from the same sources as the operations counters. A
// source of a module that is off is not read and counts as empty; one that is read again or
// fails keeps its last value, and one still on its first read is flagged so the hub can show a
// placeholder.
struct OperationsHubState
{
    OperationsModulesOn on;
    OperationsCounters counts;
    int freeTables = 0;
    int totalTables = 0;
    // The inbox's self-orders still waiting, in the inbox's order (newest first).
    QList<SelfOrderInboxItem> incoming;
    QList<JobRow> jobs;
    QList<JobStatus> statuses;
    bool firstReadIncomingCount = false;
    bool firstReadInbox = false;
    bool firstReadTables = false;
    bool firstReadJobs = false;
    bool firstReadStatuses = false;

    [[nodiscard]] QList<OperationModule> modules() const
    {
        return operationModules(on, counts, freeTables);
    }

    bool operator==(const OperationsHubState &) const = default;
};

extern const Provider<OperationsHubState> operationsHubProvider;

// Reads the hub's sources again (the job stages excepted), the module switches among them.
void refreshOperationsHub(ProviderContainer &container);

#pragma once

#include "data/local/daos/job_dao.h"
#include "domain/operations/operations_counters.h"

#include <QList>
#include <QString>

// One column of the hub's jobs preview: the jobs of one status.
struct JobsPreviewColumn
{
    QString statusId;
    // The status's name, or its id when the status list does not know it.
    QString title;
    int count = 0;
    // The column's first two jobs, in list order.
    QList<JobRow> jobs;

    bool operator==(const JobsPreviewColumn &other) const = default;
};

// Groups the active jobs by status, the groups in the order of their first job in `jobs` (which
// runs from the earliest promised time); the first three groups, each with its first two jobs.
[[nodiscard]] QList<JobsPreviewColumn> jobsPreviewColumns(const QList<JobRow> &jobs,
                                                          const QList<JobStatus> &statuses);
// A job's line in the preview: its number and customer, "Umum" without one.
[[nodiscard]] QString jobsPreviewLine(const JobRow &job);

// The modules switched on, by their feature switches.
struct OperationsModulesOn
{
    bool selfOrder = false;
    bool tables = false;
    bool jobs = false;
};

enum class OperationModuleKind { SelfOrder, Tables, Jobs, PendingOrders };

// One entry of the hub: a module with its count (0 shows no badge) and where it leads.
struct OperationModule
{
    OperationModuleKind kind;
    QString title;
    QString subtitle;
    int count = 0;
    // The held orders open their sheet on phones instead of this page.
    QString route;

    bool operator==(const OperationModule &other) const = default;
};

// The hub's entries in their order: each optional module while it is on, then the held orders.
[[nodiscard]] QList<OperationModule>
operationModules(const OperationsModulesOn &on, const OperationsCounters &counts, int freeTables);

/*
 * Shapes what the operations hub shows, as plain functions of their arguments: the jobs preview, a
 * job's line in it and the list of module entries.
 */
#include "application/operations/operations_hub_model.h"

// With two jobs shown per column and three columns, jobs of statuses A, B, A, A, C, D give A with
// count 3 and two jobs, then B and C with one each; D is dropped.
QList<JobsPreviewColumn> jobsPreviewColumns(const QList<JobRow> &jobs,
                                            const QList<JobStatus> &statuses)
{
    constexpr int shownColumns = 3;
    constexpr int shownJobs = 2;
    QList<JobsPreviewColumn> columns;
    for (const JobRow &job : jobs) {
        auto column = std::find_if(columns.begin(), columns.end(),
                                   [&](const auto &c) { return c.statusId == job.jobStatus; });
        if (column == columns.end()) {
            JobsPreviewColumn fresh{
                .statusId = job.jobStatus, .title = job.jobStatus, .count = 0, .jobs = {}};
            for (const JobStatus &status : statuses) {
                if (status.id == job.jobStatus) {
                    fresh.title = status.name;
                    break;
                }
            }
            // Appending may move the list's storage and invalidate iterators, so the column is
            // looked up again from the end.
            columns << fresh;
            column = columns.end() - 1;
        }
        // Counts the job even when the column already shows its two, so the count can exceed the
        // jobs listed.
        ++column->count;
        if (column->jobs.size() < shownJobs)
            column->jobs << job;
    }
    // Cut only after the whole walk, because a late job can still belong to one of the first
    // columns. With fewer than three columns mid returns what there is.
    return columns.mid(0, shownColumns);
}

QString jobsPreviewLine(const JobRow &job)
{
    // A name made of blanks counts as no customer, so job "J-5" then reads "J-5 · Umum".
    const QString customer = job.customerName.value_or(QString()).trimmed();
    return job.number + QStringLiteral(" · ")
           + (customer.isEmpty() ? QStringLiteral("Umum") : customer);
}

QList<OperationModule> operationModules(const OperationsModulesOn &on,
                                        const OperationsCounters &counts, int freeTables)
{
    QList<OperationModule> out;
    if (on.selfOrder)
        out << OperationModule{.kind = OperationModuleKind::SelfOrder,
                               .title = QStringLiteral("Pesanan Masuk"),
                               .subtitle = QStringLiteral("Review dan terima pesanan pelanggan"),
                               .count = counts.incomingSelfOrders,
                               .route = QStringLiteral("/selfOrderInboxPage")};
    // The count stays at its default 0, which means no badge; the figures are in the subtitle
    // instead, such as "3 kosong · 5 terisi".
    if (on.tables)
        out << OperationModule{
            .kind = OperationModuleKind::Tables,
            .title = QStringLiteral("Meja"),
            .subtitle =
                QStringLiteral("%1 kosong · %2 terisi").arg(freeTables).arg(counts.occupiedTables),
            .route = QStringLiteral("/diningTablesPage")};
    if (on.jobs)
        out << OperationModule{.kind = OperationModuleKind::Jobs,
                               .title = QStringLiteral("Pekerjaan"),
                               .subtitle = QStringLiteral("Pantau tahapan pekerjaan aktif"),
                               .count = counts.activeJobs,
                               .route = QStringLiteral("/jobsPage")};
    out << OperationModule{.kind = OperationModuleKind::PendingOrders,
                           .title = QStringLiteral("Order Pending"),
                           .subtitle = QStringLiteral("Lanjutkan transaksi yang tertahan"),
                           .count = counts.pendingOrders,
                           .route = QStringLiteral("/savedOrdersPage")};
    return out;
}

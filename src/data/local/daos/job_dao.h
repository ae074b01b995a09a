#pragma once

#include "foundation/models/job_models.h"
#include "data/local/tables/dining_job_tables.h"

#include <QList>
#include <QString>

#include <optional>

class DatabaseContext;

// Job tracking on orders: the job list, status changes with their log, and the status list.
class JobDao final
{
public:
    explicit JobDao(DatabaseContext &db);

    // Live, not voided orders with a job status, by promised time (else creation time), oldest
    // first. A branch of none or "" lists every branch; finished jobs only with showFinished.
    [[nodiscard]] QList<JobRow> jobs(const std::optional<QString> &branch, bool showFinished) const;
    // Both null when the order or its customer is missing.
    [[nodiscard]] CustomerContact customerOf(const QString &orderId) const;
    // One transaction: the order's job_status (and promised_at when present; a present null
    // clears it), then the log row. A failing log insert rolls the order back and throws.
    void applyStatusChange(const JobStatusLogsCompanion &log, const QString &orderId,
                           const Value<qint64> &promisedAt,
                           const std::optional<QString> &newStatusId);
    // Newest first, ties by id descending.
    [[nodiscard]] QList<JobStatusLog> logsForOrder(const QString &orderId) const;
    // Live statuses by sort, then name.
    [[nodiscard]] QList<JobStatus> allStatuses() const;
    void upsertStatus(const JobStatusesCompanion &status);
    [[nodiscard]] qint64 statusCount() const;
    // Clears job_status and promised_at; returns rows changed. The log stays.
    int clearJob(const QString &orderId);
    [[nodiscard]] std::optional<QString> jobStatusOf(const QString &orderId) const;
    // The order is stored on this device (deleted or not).
    [[nodiscard]] bool hasOrder(const QString &orderId) const;
    int softDeleteStatus(const QString &statusId);
    // Non-deleted orders of any status that carry the job status.
    [[nodiscard]] qint64 ordersUsingStatus(const QString &statusId) const;
    int updateSort(const QString &statusId, qint64 sort);

    // The full job data for the cloud upload: every status and every log row (deleted ones
    // too), and every order with a job status, in a stable order.
    [[nodiscard]] QList<JobStatus> everyStatus() const;
    [[nodiscard]] QList<JobOrderState> everyJobOrder() const;
    [[nodiscard]] QList<JobStatusLog> everyLog() const;

private:
    DatabaseContext &m_db;
};

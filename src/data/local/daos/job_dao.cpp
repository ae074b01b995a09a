/*
 * Keeps the job side of an order, which lives in two columns of the orders row (job_status and
 * promised_at), beside a table of statuses and a table of logged changes. An order counts as a job
 * exactly while job_status is not null: jobs and everyJobOrder select on that, applyStatusChange
 * sets it and clearJob takes it away. The every... reads skip the filters of the screen reads, so
 * their results can be longer than those of jobs and allStatuses.
 */
#include "data/local/daos/job_dao.h"

#include "data/local/daos/dao_reads.h"
#include "data/local/daos/dao_writes.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/tables/order_tables.h"

using DaoReads::intOf;
using DaoReads::optionalInt;
using DaoReads::optionalText;
using DaoReads::textOf;

JobDao::JobDao(DatabaseContext &db)
    : m_db(db)
{}

QList<JobRow> JobDao::jobs(const std::optional<QString> &branch, bool showFinished) const
{
    // LEFT JOINs keep a job listed when its customer or status row is missing. The IS NULL test on
    // o.status is needed because NULL != 'Void' is not true in SQL, so an order without a status
    // would drop out. The status join does not look at is_deleted, so a removed status still tells
    // whether the job is final.
    QString sql = QStringLiteral(
        "SELECT o.id AS id, o.number AS number, o.job_status AS job_status, o.total AS total, "
        "o.promised_at AS promised_at, o.created_at AS created_at, "
        "c.name AS customer_name, c.phone AS customer_phone, s.is_final AS is_final "
        "FROM orders o "
        "LEFT JOIN customers c ON c.id = o.customer "
        "LEFT JOIN job_statuses s ON s.id = o.job_status "
        "WHERE o.job_status IS NOT NULL AND o.is_deleted != 1 "
        "AND (o.status IS NULL OR o.status != 'Void') ");
    SqlArgs args;
    // The placeholder and its argument are added together; bindings go by position, so a further
    // condition must append both in the same order.
    if (branch && !branch->isEmpty()) {
        sql += QStringLiteral("AND o.branch = ? ");
        args << *branch;
    }
    // A status row that is missing counts as not final.
    if (!showFinished)
        sql += QStringLiteral("AND COALESCE(s.is_final, 0) != 1 ");
    sql += QStringLiteral("ORDER BY COALESCE(o.promised_at, o.created_at) ASC");

    QList<JobRow> out;
    for (const ResultRow &row : m_db.connection().select(sql, args)) {
        out << JobRow{
            .id = textOf(row, "id"),
            .number = textOf(row, "number"),
            .jobStatus = textOf(row, "job_status"),
            .total = intOf(row, "total"),
            .customerName = optionalText(row, "customer_name"),
            .promisedAt = optionalInt(row, "promised_at"),
        };
    }
    return out;
}

CustomerContact JobDao::customerOf(const QString &orderId) const
{
    // The inner JOIN gives no row for a missing order and for a missing customer alike, so both
    // end in the empty contact below.
    const std::optional<ResultRow> row = m_db.connection().selectOne(
        QStringLiteral("SELECT c.name AS name, c.phone AS phone FROM orders o "
                       "JOIN customers c ON c.id = o.customer WHERE o.id = ?"),
        {orderId});
    if (!row)
        return {};
    return {optionalText(*row, "name"), optionalText(*row, "phone")};
}

void JobDao::applyStatusChange(const JobStatusLogsCompanion &log, const QString &orderId,
                               const Value<qint64> &promisedAt,
                               const std::optional<QString> &newStatusId)
{
    DatabaseConnection &connection = m_db.connection();
    connection.transaction([&] {
        OrdersCompanion change;
        // Always a present value, so the column is written on each call: none stores null and
        // takes the order off the job list. promisedAt is passed on as given, and an absent one
        // leaves the column alone.
        change.jobStatus = Value<QString>(newStatusId);
        change.promisedAt = promisedAt;
        OrdersTable().update(connection, change, QStringLiteral("id = ?"), {orderId});
        JobStatusLogsTable().insert(connection, log);
    });
}

QList<JobStatusLog> JobDao::logsForOrder(const QString &orderId) const
{
    return JobStatusLogsTable().select(
        m_db.connection(), QStringLiteral("orders = ? ORDER BY at DESC, id DESC"), {orderId});
}

QList<JobStatus> JobDao::allStatuses() const
{
    return JobStatusesTable().select(m_db.connection(),
                                     QStringLiteral("is_deleted = 0 ORDER BY sort ASC, name ASC"));
}

void JobDao::upsertStatus(const JobStatusesCompanion &status)
{
    JobStatusesTable().upsert(m_db.connection(), status);
}

qint64 JobDao::statusCount() const
{
    // Same filter as allStatuses, so the count equals the length of that list.
    return m_db.connection()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM job_statuses WHERE is_deleted = 0"))
        .toInt();
}

int JobDao::clearJob(const QString &orderId)
{
    OrdersCompanion change;
    // Present nulls, not absent values: a field left unset in the companion would keep its old
    // content.
    change.jobStatus = Value<QString>(std::nullopt);
    change.promisedAt = Value<qint64>(std::nullopt);
    return OrdersTable().update(m_db.connection(), change, QStringLiteral("id = ?"), {orderId});
}

// None means that no job status is set; whether the order is stored at all is a question for
// hasOrder.
std::optional<QString> JobDao::jobStatusOf(const QString &orderId) const
{
    return optionalText(m_db.connection().scalar(
        QStringLiteral("SELECT job_status FROM orders WHERE id = ?"), {orderId}));
}

bool JobDao::hasOrder(const QString &orderId) const
{
    return m_db.connection()
        .selectOne(QStringLiteral("SELECT 1 FROM orders WHERE id = ?"), {orderId})
        .has_value();
}

int JobDao::softDeleteStatus(const QString &statusId)
{
    // Orders that carry the status keep its id, and nothing here checks for them;
    // ordersUsingStatus gives their number.
    return DaoWrites::softDeleteById<JobStatusesTable>(m_db.connection(), statusId);
}

qint64 JobDao::ordersUsingStatus(const QString &statusId) const
{
    return m_db.connection()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM orders "
                               "WHERE job_status = ? AND is_deleted != 1"),
                {statusId})
        .toInt();
}

int JobDao::updateSort(const QString &statusId, qint64 sort)
{
    // Only sort is set, so name and the other columns stay as they are. An unknown id changes no
    // row and returns 0.
    return JobStatusesTable().update(m_db.connection(), JobStatusesCompanion{.sort = sort},
                                     QStringLiteral("id = ?"), {statusId});
}

QList<JobStatus> JobDao::everyStatus() const
{
    // The text is used as the WHERE condition, so the constant 1 lets every row through and only
    // the ordering matters.
    return JobStatusesTable().select(m_db.connection(), QStringLiteral("1 ORDER BY sort, id"));
}

QList<JobOrderState> JobDao::everyJobOrder() const
{
    QList<JobOrderState> out;
    // Voided and deleted orders are included, unlike in jobs. The id settles the order of rows
    // created in the same second.
    for (const ResultRow &row : m_db.connection().select(
             QStringLiteral("SELECT id, job_status, promised_at FROM orders "
                            "WHERE job_status IS NOT NULL ORDER BY created_at, id"))) {
        out << JobOrderState{
            .orderId = textOf(row, "id"),
            .jobStatus = textOf(row, "job_status"),
            .promisedAt = optionalInt(row, "promised_at"),
        };
    }
    return out;
}

QList<JobStatusLog> JobDao::everyLog() const
{
    return JobStatusLogsTable().select(m_db.connection(), QStringLiteral("1 ORDER BY at, id"));
}

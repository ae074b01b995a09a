/*
 * Manages job stages and moves orders through them, writing to the local database first and to the
 * cloud second. Order ids handed in may be cloud ids, so they are translated to local ids before
 * the DAO sees them. Each status change is stored with its log and photos, then passed to
 * changeCloud, which logs a failure instead of throwing, so the local change stands without a
 * connection. The recorder and the cloud service may both be null: ids are then used as given and
 * nothing is sent.
 */
#include "application/jobs/data/job_repository.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/id_gen.h"
#include "data/local/cloud_collections.h"
#include "data/sync/sync_recorder.h"
#include "application/attachments/data/attachment_repository.h"
#include "application/jobs/data/job_cloud_service.h"

#include <QDebug>

namespace {

struct DefaultStage
{
    const char *id;
    const char *name;
    const char *color;
    bool isFinal;
    bool notify;
};

// The order of the entries becomes their sort number, 0 to 4. The ids are fixed texts rather than
// generated ones, so each device that seeds gets the same ids. Texts are read as Latin-1 when
// seeded, so keep them within that set.
constexpr DefaultStage defaultStages[] = {
    {"diterima", "Diterima", "FF6B7280", false, false},
    {"diproses", "Diproses", "FF2563EB", false, false},
    {"siap-diambil", "Siap Diambil", "FFF59E0B", false, true},
    {"selesai", "Selesai", "FF16A34A", true, false},
    {"dibatalkan", "Dibatalkan", "FFDC2626", true, false},
};

// A note of blanks only is stored as no note at all.
std::optional<QString> trimmedOrNull(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

JobRepository::JobRepository(std::shared_ptr<JobDao> dao,
                             std::shared_ptr<AttachmentRepository> attachments, JobActor actor,
                             std::shared_ptr<SyncRecorder> recorder,
                             std::shared_ptr<JobCloudService> cloud)
    : m_dao(std::move(dao))
    , m_attachments(std::move(attachments))
    , m_actor(std::move(actor))
    , m_recorder(std::move(recorder))
    , m_cloud(std::move(cloud))
{}

// Falls back to the given id when there is no recorder or it knows no local id, so an id that is
// already local passes through unchanged.
QString JobRepository::localId(const QString &orderId) const
{
    if (!m_recorder)
        return orderId;
    return m_recorder->localIdFor(QString(Collection::Orders), orderId).value_or(orderId);
}

// The strict form of localId, used by the methods that write a log. It throws before anything is
// written; reads and unmarkJob use localId and accept an order without a local row.
QString JobRepository::localOrder(const QString &orderId) const
{
    const QString local = localId(orderId);
    // An order read only from a cloud list has no local row: a log written for it would stand
    // alone and come back from the cloud as a conflict.
    if (!m_dao->hasOrder(local)) {
        throw AppException(QStringLiteral("Transaksi ini belum tersimpan di perangkat. "
                                          "Sinkronkan data, lalu coba lagi."));
    }
    return local;
}

QList<JobRow> JobRepository::jobs(const std::optional<QString> &branch, bool includeFinished) const
{
    return m_dao->jobs(branch, includeFinished);
}

QList<JobStatus> JobRepository::statuses() const
{
    return m_dao->allStatuses();
}

QList<JobStatusLog> JobRepository::logs(const QString &orderId) const
{
    return m_dao->logsForOrder(localId(orderId));
}

CustomerContact JobRepository::customerOf(const QString &orderId) const
{
    return m_dao->customerOf(localId(orderId));
}

qint64 JobRepository::ordersUsingStatus(const QString &statusId) const
{
    return m_dao->ordersUsingStatus(statusId);
}

// Puts the order in the first stage of the DAO's list and logs that step with no previous status.
// Returns false when no stage exists, before the order is even looked up, so nothing is written.
// An order without a local row throws instead.
bool JobRepository::markAsJob(const QString &orderId, const std::optional<qint64> &promisedAt)
{
    const QList<JobStatus> stages = m_dao->allStatuses();
    if (stages.isEmpty())
        return false;
    const QString first = stages.first().id;
    const QString local = localOrder(orderId);
    const QString logId = IdGen::v4();
    m_dao->applyStatusChange(
        JobStatusLogsCompanion{
            .id = logId,
            .orders = local,
            .statusFrom = Value<QString>(std::nullopt),
            .statusTo = first,
            .at = DateX::nowUnix(),
            .byUser = Value<QString>(m_actor.id),
            .byUserName = m_actor.name,
            .note = Value<QString>(std::nullopt),
        },
        local, Value<qint64>(promisedAt), first);
    changeCloud(std::nullopt, local, first, logId);
    return true;
}

// Writes no log, so it can use localId and needs no local row.
void JobRepository::unmarkJob(const QString &orderId)
{
    const QString local = localId(orderId);
    // Read before clearJob, which removes it; the cloud is told this value as the status it should
    // expect.
    const std::optional<QString> current = m_dao->jobStatusOf(local);
    m_dao->clearJob(local);
    changeCloud(current, local, std::nullopt);
}

// Stores the change first, then the photos, then tells the cloud. The result holds the log id and
// the number of photos not saved: with three photos of which one is refused, that number is 1 and
// the status change still stands.
JobRepository::StatusChange JobRepository::changeStatus(const QString &orderId,
                                                        const std::optional<QString> &fromStatusId,
                                                        const QString &toStatusId,
                                                        const QString &note,
                                                        const QStringList &photos)
{
    // Made here rather than by the database, because the photos and the cloud request must name
    // the same log.
    const QString logId = IdGen::v4();
    const QString local = localOrder(orderId);
    m_dao->applyStatusChange(
        JobStatusLogsCompanion{
            .id = logId,
            .orders = local,
            .statusFrom = Value<QString>(fromStatusId),
            .statusTo = toStatusId,
            .at = DateX::nowUnix(),
            .byUser = Value<QString>(m_actor.id),
            .byUserName = m_actor.name,
            .note = Value<QString>(trimmedOrNull(note)),
        },
        local, Value<qint64>::absent(), toStatusId);
    // The photos come after the log they point to, and before changeCloud, so that the full run
    // started there already finds them.
    int notSaved = 0;
    for (const QString &photo : photos) {
        if (m_attachments->addPhoto(local, photo, logId) != AddAttachmentResult::added)
            ++notSaved;
    }
    changeCloud(fromStatusId, local, toStatusId, logId, note);
    return {logId, notSaved};
}

// Blocks the calling thread for the single change and a full migrateLocal run after it. If the
// change fails, the full run is skipped too.
void JobRepository::changeCloud(const std::optional<QString> &expectedStatusId,
                                const QString &orderId, const std::optional<QString> &newStatusId,
                                const std::optional<QString> &logId,
                                const std::optional<QString> &note, bool updatePromisedAt)
{
    if (!m_cloud)
        return;
    try {
        m_cloud->changeJob(m_actor.name, expectedStatusId, logId, note, orderId, newStatusId,
                           updatePromisedAt);
        m_cloud->migrateLocal();
    } catch (const std::exception &error) {
        // The local rows are already written, so the error only goes to the log. The next change
        // starts migrateLocal again, which sends all rows, including those that failed to go up
        // now.
        qInfo() << "Job change not sent to the cloud yet:" << error.what();
    }
}

// Does nothing once there is a stage, so repeated calls do not undo renamed or reordered stages.
// The new rows are not sent from here; they go up with the next migrateLocal run.
void JobRepository::seedDefaultStatuses()
{
    if (m_dao->statusCount() > 0)
        return;
    qint64 sort = 0;
    for (const DefaultStage &stage : defaultStages) {
        m_dao->upsertStatus(JobStatusesCompanion{
            .id = QString::fromLatin1(stage.id),
            .name = QString::fromLatin1(stage.name),
            .sort = sort++,
            .color = QString::fromLatin1(stage.color),
            .isFinal = stage.isFinal,
            .notify = stage.notify,
            .isDeleted = false,
        });
    }
}

// Writes all fields of the stage, so the caller must pass a complete one, not just the changed
// parts. Nothing is sent to the cloud at this point.
void JobRepository::upsertStatus(const JobStatus &status)
{
    m_dao->upsertStatus(JobStatusesCompanion{
        .id = status.id,
        .name = status.name,
        .sort = status.sort,
        .color = Value<QString>(status.color),
        .isFinal = status.isFinal,
        .notify = status.notify,
        .isDeleted = status.isDeleted,
    });
}

// The position in the list becomes the sort number, so pass all stages: with only b and a given,
// they get 0 and 1 while a stage left out keeps its old number and may share one of these.
void JobRepository::reorderStatuses(const QStringList &statusIds)
{
    for (qsizetype position = 0; position < statusIds.size(); ++position)
        m_dao->updateSort(statusIds.at(position), position);
}

// Refuses with false while an order still uses the stage, which would otherwise point to a deleted
// one. The delete is a soft one, as logs can still name the stage's id.
bool JobRepository::deleteStatus(const QString &statusId)
{
    if (m_dao->ordersUsingStatus(statusId) > 0)
        return false;
    m_dao->softDeleteStatus(statusId);
    return true;
}

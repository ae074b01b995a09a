#pragma once

#include "data/local/daos/job_dao.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AttachmentRepository;
class JobCloudService;
class SyncRecorder;

// Who a stage change is written under: the signed-in user, or nobody ("Pengguna").
struct JobActor
{
    std::optional<QString> id{};
    QString name = QStringLiteral("Pengguna");

    bool operator==(const JobActor &) const = default;
};

// The one reader and writer of job data: local tables first, then, in pro, the jobs flow. Order
// ids may be cloud ids; each operation maps them to local ids through the recorder's id map.
// Blocking; for worker threads.
class JobRepository final
{
public:
    // recorder and cloud: present in pro only.
    JobRepository(std::shared_ptr<JobDao> dao, std::shared_ptr<AttachmentRepository> attachments,
                  JobActor actor, std::shared_ptr<SyncRecorder> recorder,
                  std::shared_ptr<JobCloudService> cloud);

    [[nodiscard]] QList<JobRow> jobs(const std::optional<QString> &branch,
                                     bool includeFinished) const;
    [[nodiscard]] QList<JobStatus> statuses() const;
    [[nodiscard]] QList<JobStatusLog> logs(const QString &orderId) const;
    [[nodiscard]] CustomerContact customerOf(const QString &orderId) const;
    [[nodiscard]] qint64 ordersUsingStatus(const QString &statusId) const;

    // The order enters the first stage with a fresh log row; false, writing nothing, when there
    // is no stage. No promised time clears an earlier one. An order not stored on this device
    // is refused (AppException) and nothing is written; so is a change of its stage.
    bool markAsJob(const QString &orderId, const std::optional<qint64> &promisedAt);
    // Leaves the job list; the log rows and their photos stay.
    void unmarkJob(const QString &orderId);
    // What a stage change wrote: its log row, and how many photos could not be saved (the change
    // itself stands).
    struct StatusChange
    {
        QString logId;
        int photosNotSaved = 0;
    };
    // Moves the job and stores its photos.
    StatusChange changeStatus(const QString &orderId, const std::optional<QString> &fromStatusId,
                              const QString &toStatusId, const QString &note,
                              const QStringList &photos);

    // Writes the five default stages when no live stage exists.
    void seedDefaultStatuses();
    void upsertStatus(const JobStatus &status);
    void reorderStatuses(const QStringList &statusIds);
    // Refused (false) while any order holds the stage.
    bool deleteStatus(const QString &statusId);

    [[nodiscard]] const JobActor &actor() const { return m_actor; }
    [[nodiscard]] const std::shared_ptr<JobCloudService> &cloud() const { return m_cloud; }

private:
    [[nodiscard]] QString localId(const QString &orderId) const;
    // localId of an order stored on this device; throws AppException for any other.
    [[nodiscard]] QString localOrder(const QString &orderId) const;
    // Failures are swallowed: the local change stands and the next upload sends it again.
    void changeCloud(const std::optional<QString> &expectedStatusId, const QString &orderId,
                     const std::optional<QString> &newStatusId,
                     const std::optional<QString> &logId = {},
                     const std::optional<QString> &note = {}, bool updatePromisedAt = false);

    std::shared_ptr<JobDao> m_dao;
    std::shared_ptr<AttachmentRepository> m_attachments;
    JobActor m_actor;
    std::shared_ptr<SyncRecorder> m_recorder;
    std::shared_ptr<JobCloudService> m_cloud;
};

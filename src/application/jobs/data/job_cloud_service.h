#pragma once

#include "foundation/utils/json_fwd.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class AttachmentStorage;
class DirectusClient;
class JobDao;
class OrderAttachmentDao;

// Carries the device's job data to the cloud in pro through the jobs flow: single changes, the
// full upload of stages, jobs and logs, and the photos with their files. Blocking; for worker
// threads. Failures throw (HttpException from the client, AppException with the flow's text).
class JobCloudService final
{
public:
    static constexpr qsizetype chunkSize = 200;
    static constexpr qint64 maxFileBytes = 10'000'000;

    struct FileType
    {
        QString kind;
        QString mimeType;

        bool operator==(const FileType &) const = default;
    };

    JobCloudService(std::shared_ptr<DirectusClient> client, std::shared_ptr<JobDao> jobs,
                    std::shared_ptr<OrderAttachmentDao> attachments,
                    std::shared_ptr<AttachmentStorage> storage, QString flowId);
    ~JobCloudService();

    void changeJob(const QString &actorName, const std::optional<QString> &expectedStatusId,
                   const std::optional<QString> &logId, const std::optional<QString> &note,
                   const QString &orderId, const std::optional<QString> &newStatusId,
                   bool updatePromisedAt);
    // Sends every stage, job and log, then every live photo (uploading the files that have no
    // cloud id yet). One run at a time: a call during a run waits for it, so no file goes up
    // twice. Throws one summary when conflicts came back or photos failed.
    void migrateLocal();

    // Consecutive slices of at most chunkSize.
    [[nodiscard]] static QList<QList<Json>> chunks(const QList<Json> &rows);
    // By the extension, in any letter case; throws AppException for any other type.
    [[nodiscard]] static FileType fileType(const QString &path);
    // The cloud's time text of unix seconds: "yyyy-MM-ddTHH:mm:ss.000Z" in UTC.
    [[nodiscard]] static QString iso(qint64 seconds);

private:
    struct CachedChecksum
    {
        qint64 size = 0;
        QDateTime modified;
        QString sha256;
    };

    Json call(const QString &action, const Json &input);
    void migrateRows(const QString &kind, const QList<Json> &rows, QList<Json> &conflicts);
    // The file's SHA-256, read again only when its size or time changed since the last run.
    QString checksumOf(const QString &absolutePath, const QByteArray *bytes);

    std::shared_ptr<DirectusClient> m_client;
    std::shared_ptr<JobDao> m_jobs;
    std::shared_ptr<OrderAttachmentDao> m_attachments;
    std::shared_ptr<AttachmentStorage> m_storage;
    QString m_flowId;
    std::mutex m_runMutex;
    QHash<QString, CachedChecksum> m_checksums;
};

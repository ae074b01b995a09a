/*
 * Sends job data to the cloud as actions of a single flow, with call as the one way to that flow.
 * A single status change is one request; the full run sends stages, jobs and logs in slices, then
 * handles the photos one by one. That order matters because later rows name the local ids of
 * earlier ones: jobs name a stage, logs an order and its stages, photos a log. Conflicts and photo
 * failures are collected and thrown together at the end, while a failed row request ends the run
 * at once. The checksum cache lives across runs and is used under the run mutex.
 */
#include "application/jobs/data/job_cloud_service.h"

#include "foundation/utils/json.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/id_gen.h"
#include "data/local/daos/job_dao.h"
#include "data/local/daos/order_attachment_dao.h"
#include "data/remote/directus_client.h"
#include "data/remote/file_upload.h"
#include "data/local/attachment_storage.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// Only a missing value becomes null; a present but empty text is sent as an empty string.
Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json();
}

// Only a missing value becomes null; 0 is a real time and is sent as 1970-01-01T00:00:00.000Z.
Json timeOrNull(const std::optional<qint64> &seconds)
{
    return seconds ? Json(JobCloudService::iso(*seconds).toStdString()) : Json();
}

} // namespace

JobCloudService::JobCloudService(std::shared_ptr<DirectusClient> client,
                                 std::shared_ptr<JobDao> jobs,
                                 std::shared_ptr<OrderAttachmentDao> attachments,
                                 std::shared_ptr<AttachmentStorage> storage, QString flowId)
    : m_client(std::move(client))
    , m_jobs(std::move(jobs))
    , m_attachments(std::move(attachments))
    , m_storage(std::move(storage))
    , m_flowId(std::move(flowId))
{}

JobCloudService::~JobCloudService() = default;

// Wraps the input with a fresh request_id and posts it to the flow, so sending the same change
// again counts as another request. Returns the answer's data object, or throws with the flow's own
// message when there is one and a general message otherwise.
Json JobCloudService::call(const QString &action, const Json &input)
{
    Json payload = Json::object();
    payload["request_id"] = IdGen::v4().toStdString();
    for (const auto &[key, value] : input.items())
        payload[key] = value;
    const Json answer = m_client->post(
        DirectusClient::path({QStringLiteral("flows"), QStringLiteral("trigger"), m_flowId}),
        Json{{"action", action.toStdString()}, {"input", payload}});
    // Success needs ok to be the boolean true; a number 1 or the text "true" is treated as a
    // failure.
    if (answer.is_object() && answer.value("ok", Json()) == Json(true)) {
        const Json data = answer.value("data", Json());
        // Data of another type becomes an empty object, because callers use value() on the result
        // and the JSON library throws when that is called on a non-object.
        return data.is_object() ? data : Json::object();
    }
    // Each level is checked to be an object before value() is called on it, so a malformed answer
    // ends in the general message instead of a JSON type error.
    const Json error = answer.is_object() ? answer.value("error", Json()) : Json();
    const Json message = error.is_object() ? error.value("message", Json()) : Json();
    if (message.is_string() && !message.get<std::string>().empty())
        throw AppException(QString::fromStdString(message.get<std::string>()));
    throw AppException(QStringLiteral("Migrasi pekerjaan belum berhasil."));
}

// Sends one status change. The expected status is the one the caller takes the order to have, and
// a missing new status goes out as null, which is how JobRepository::unmarkJob takes an order out
// of the jobs. The answer is not used; a refusal arrives as an exception from call.
void JobCloudService::changeJob(const QString &actorName,
                                const std::optional<QString> &expectedStatusId,
                                const std::optional<QString> &logId,
                                const std::optional<QString> &note, const QString &orderId,
                                const std::optional<QString> &newStatusId, bool updatePromisedAt)
{
    call(QStringLiteral("job-change"), Json{
                                           {"orderLocalId", orderId.toStdString()},
                                           {"expectedStatusLocalId", textOrNull(expectedStatusId)},
                                           {"statusLocalId", textOrNull(newStatusId)},
                                           {"logLocalId", textOrNull(logId)},
                                           {"actorName", actorName.toStdString()},
                                           {"note", textOrNull(note)},
                                           {"promisedAt", Json()},
                                           {"updatePromisedAt", updatePromisedAt},
                                       });
}

// With chunkSize 200, 450 rows give slices of 200, 200 and 50, since mid stops at the end of the
// list. An empty list gives no slices, so migrateRows then sends no request.
QList<QList<Json>> JobCloudService::chunks(const QList<Json> &rows)
{
    QList<QList<Json>> out;
    for (qsizetype start = 0; start < rows.size(); start += chunkSize)
        out << rows.mid(start, chunkSize);
    return out;
}

// Posts each slice under the name given in kind and appends the conflicts reported to the caller's
// list, which is shared by all kinds. A conflict does not stop the loop, but an exception from
// call does, and slices already sent stay sent.
void JobCloudService::migrateRows(const QString &kind, const QList<Json> &rows,
                                  QList<Json> &conflicts)
{
    for (const QList<Json> &slice : chunks(rows)) {
        Json list = Json::array();
        for (const Json &row : slice)
            list.push_back(row);
        const Json data =
            call(QStringLiteral("job-cloud-migrate"), Json{{kind.toStdString(), list}});
        const Json found = data.value("conflicts", Json());
        if (found.is_array()) {
            for (const Json &conflict : found)
                conflicts << conflict;
        }
    }
}

// Looks at the name only, not at the content. suffix() is the text after the last dot, so
// "a.b.PDF" is a PDF, and a name without a dot has an empty suffix and throws.
JobCloudService::FileType JobCloudService::fileType(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return {QStringLiteral("photo"), QStringLiteral("image/jpeg")};
    if (suffix == QLatin1String("png"))
        return {QStringLiteral("photo"), QStringLiteral("image/png")};
    if (suffix == QLatin1String("webp"))
        return {QStringLiteral("photo"), QStringLiteral("image/webp")};
    if (suffix == QLatin1String("pdf"))
        return {QStringLiteral("file"), QStringLiteral("application/pdf")};
    throw AppException(QStringLiteral("Tipe lampiran tidak didukung: ")
                       + QFileInfo(path).fileName());
}

// The quotes keep T and Z as plain letters in the format. The milliseconds are fixed because the
// input is whole seconds: 86400 gives 1970-01-02T00:00:00.000Z.
QString JobCloudService::iso(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'.000Z'"));
}

// The caller must hold m_runMutex, since the cache has no lock of its own. Given bytes are hashed
// as they are; a null pointer makes the method read the file itself. On a cache hit neither
// happens.
QString JobCloudService::checksumOf(const QString &absolutePath, const QByteArray *bytes)
{
    const QFileInfo info(absolutePath);
    const QDateTime modified = info.lastModified();
    const auto cached = m_checksums.constFind(absolutePath);
    if (cached != m_checksums.cend() && cached->size == info.size() && cached->modified == modified)
        return cached->sha256;
    // Declared outside the if because bytes may point to it until the hash is done.
    QByteArray read;
    if (!bytes) {
        QFile file(absolutePath);
        if (!file.open(QIODevice::ReadOnly))
            throw AppException(QStringLiteral("berkas lokal tidak dapat dibaca"));
        read = file.readAll();
        bytes = &read;
    }
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex());
    m_checksums.insert(absolutePath, {info.size(), modified, sha});
    return sha;
}

// Sends everything again on each run and leaves it to the flow to report conflicts. Only the file
// upload is skipped for photos that already have a cloud id.
void JobCloudService::migrateLocal()
{
    // Held for the whole run, so a waiting call reads the rows, and the cloud ids stored by the
    // run before it, only after that run has ended.
    const std::lock_guard run(m_runMutex);

    QList<Json> statuses;
    for (const JobStatus &status : m_jobs->everyStatus()) {
        statuses << Json{
            {"local_id", status.id.toStdString()},
            {"name", status.name.toStdString()},
            {"sort", status.sort},
            {"color", textOrNull(status.color)},
            {"is_final", status.isFinal},
            {"notify", status.notify},
            {"is_deleted", status.isDeleted},
        };
    }
    QList<Json> jobs;
    for (const JobOrderState &job : m_jobs->everyJobOrder()) {
        jobs << Json{
            {"order_local_id", job.orderId.toStdString()},
            {"status_local_id", job.jobStatus.toStdString()},
            {"promised_at", timeOrNull(job.promisedAt)},
        };
    }
    QList<Json> logs;
    for (const JobStatusLog &log : m_jobs->everyLog()) {
        logs << Json{
            {"local_id", log.id.toStdString()},
            {"order_local_id", log.orders.toStdString()},
            {"status_from", textOrNull(log.statusFrom)},
            {"status_to", log.statusTo.toStdString()},
            {"at", iso(log.at).toStdString()},
            {"by_user", textOrNull(log.byUser)},
            {"by_user_name", log.byUserName.toStdString()},
            {"note", textOrNull(log.note)},
        };
    }
    // The list is taken before anything is sent, so a photo added during the run waits for the
    // next one.
    const QList<OrderAttachment> attachments = m_attachments->allLive();

    QList<Json> conflicts;
    migrateRows(QStringLiteral("statuses"), statuses, conflicts);
    migrateRows(QStringLiteral("jobs"), jobs, conflicts);
    migrateRows(QStringLiteral("logs"), logs, conflicts);

    QStringList failures;
    for (const OrderAttachment &row : attachments) {
        // Each photo has its own try, so a missing or refused file is noted and the remaining
        // photos still go up.
        try {
            const QString path = m_storage->absolutePathOf(row.path);
            const QFileInfo info(path);
            if (!info.exists())
                throw AppException(QStringLiteral("berkas lokal tidak ditemukan"));
            // Both ends are allowed: 10,000,000 bytes pass and 10,000,001 do not. The check comes
            // before readAll, so an oversized file is not loaded into memory.
            if (info.size() < 1 || info.size() > maxFileBytes)
                throw AppException(QStringLiteral("ukuran lampiran harus 1 byte sampai 10 MB"));
            // Settled before the upload, so a file of an unsupported type does not leave the
            // device.
            const FileType type = fileType(path);
            QString fileId = row.cloudFileId.value_or(QString());
            QString checksum;
            if (fileId.isEmpty()) {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    throw AppException(QStringLiteral("berkas lokal tidak dapat dibaca"));
                const QByteArray bytes = file.readAll();
                checksum = checksumOf(path, &bytes);
                fileId = uploadFile(*m_client, bytes, info.fileName(), type.mimeType.toLatin1(),
                                    QStringLiteral("Lampiran Brindo ") + row.id);
                // Stored before attachment-save on purpose of order: if that call fails, the next
                // run finds the id and sends only the details, without uploading the file again.
                m_attachments->setCloudFileId(row.id, fileId);
            } else {
                checksum = checksumOf(path, nullptr);
            }
            call(QStringLiteral("attachment-save"),
                 Json{
                     {"local_id", row.id.toStdString()},
                     {"order_local_id", row.orders.toStdString()},
                     {"job_status_log", textOrNull(row.jobStatusLog)},
                     {"file", fileId.toStdString()},
                     {"kind", type.kind.toStdString()},
                     {"caption", textOrNull(row.caption)},
                     {"checksum", checksum.toStdString()},
                     {"mime_type", type.mimeType.toStdString()},
                     {"size", info.size()},
                     {"created_at", timeOrNull(row.createdAt)},
                 });
        } catch (const AppException &error) {
            // Uses the text meant for the user, so this handler has to stand before the general
            // one, which only has what().
            failures << row.id + QStringLiteral(": ") + error.userText();
        } catch (const std::exception &error) {
            failures << row.id + QStringLiteral(": ") + QString::fromUtf8(error.what());
        }
    }

    if (conflicts.isEmpty() && failures.isEmpty())
        return;
    // Two conflicts and five failed photos give "2 konflik cloud perlu ditinjau. 5 lampiran gagal
    // (...). Data lokal tetap tersimpan.", with only the first three photo errors inside the
    // brackets to keep the message short.
    QStringList parts;
    if (!conflicts.isEmpty())
        parts << QString::number(conflicts.size())
                     + QStringLiteral(" konflik cloud perlu ditinjau");
    if (!failures.isEmpty())
        parts << QString::number(failures.size()) + QStringLiteral(" lampiran gagal (")
                     + failures.mid(0, 3).join(QStringLiteral("; ")) + u')';
    throw AppException(parts.join(QStringLiteral(". "))
                       + QStringLiteral(". Data lokal tetap tersimpan."));
}

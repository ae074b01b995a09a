/*
 * Carries out backup storage as requests to the server's file endpoints. Uploads go through
 * uploadFile, listing and deletion through the shared client, and downloads through the asset
 * service built on that client. The client is held by reference, so it must outlive this object.
 */
#include "data/remote/files_api.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/remote/directus_client.h"
#include "data/remote/file_upload.h"

#include <QSet>

namespace {

Json startsWith(const QString &prefix)
{
    return Json{{"filename_download", Json{{"_starts_with", prefix}}}};
}

[[noreturn]] void badShape(const char *what)
{
    throw AppException(QStringLiteral("Jawaban server tidak sesuai: ") + QLatin1String(what));
}

} // namespace

DirectusFilesApi::DirectusFilesApi(DirectusClient &client)
    : m_client(client)
    , m_assets(client)
{}

QString DirectusFilesApi::uploadBytes(const QByteArray &bytes, const QString &fileName)
{
    return uploadFile(m_client, bytes, fileName, "application/zip");
}

QList<Json> DirectusFilesApi::listBackups(const QString &tenantId,
                                          const QStringList &legacyBusinessNames, int limit)
{
    // A single request without paging: the sort puts the newest first, so with more matches than
    // `limit` the oldest are left out.
    const Json answer =
        m_client.get(QStringLiteral("/files"),
                     {DirectusClient::filterParam(backupFilter(tenantId, legacyBusinessNames)),
                      {QStringLiteral("sort"), QStringLiteral("-uploaded_on")},
                      {QStringLiteral("limit"), QString::number(limit)},
                      {QStringLiteral("fields"),
                       QStringLiteral("id,title,filename_download,uploaded_on,filesize")}});
    // The key is checked before the lookup because operator[] on a const Json has undefined
    // behaviour for a missing key.
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_array())
        badShape("daftar file");
    QList<Json> records;
    for (const Json &record : answer["data"]) {
        // One record of the wrong kind fails the whole listing; no partial list is returned.
        if (!record.is_object())
            badShape("daftar file");
        records.append(record);
    }
    return records;
}

void DirectusFilesApi::deleteFile(const QString &fileId)
{
    (void)m_client.remove(DirectusClient::path({QStringLiteral("files"), fileId}));
}

QByteArray DirectusFilesApi::downloadBytes(const QString &fileId)
{
    const AssetFileResponse reply =
        m_assets.get(DirectusClient::path({QStringLiteral("assets"), fileId}));
    // Without this check the body of an error reply would be returned as the archive's bytes.
    if (reply.statusCode() < 200 || reply.statusCode() > 299)
        throw HttpException(reply.statusCode(),
                            QStringLiteral("Berkas backup tidak dapat diunduh."));
    return reply.content();
}

QString DirectusFilesApi::backupPrefix(const QString &tenantId)
{
    // The closing dash keeps ids apart: the prefix for tenant "12" does not match a name made for
    // tenant "123".
    return QStringLiteral("brindo-backup-") + tenantId + QLatin1Char('-');
}

Json DirectusFilesApi::backupFilter(const QString &tenantId, const QStringList &legacyBusinessNames)
{
    Json conditions = Json::array({startsWith(backupPrefix(tenantId))});
    QSet<QString> seen;
    for (const QString &name : legacyBusinessNames) {
        const QString trimmed = name.trimmed();
        // Names are compared after trimming, so " Toko " and "Toko" give one condition, "Toko-". A
        // blank name would otherwise match every file starting with "-".
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        conditions.push_back(startsWith(trimmed + QLatin1Char('-')));
    }
    // The tenant's condition is always present, so front() has an element to return.
    if (conditions.size() == 1)
        return conditions.front();
    return Json{{"_or", conditions}};
}

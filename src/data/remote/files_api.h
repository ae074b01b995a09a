#pragma once

#include "foundation/utils/json_fwd.h"
#include "data/remote/directus_asset_file_service.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class DirectusClient;

// The cloud file store's client for backup archives: upload, list, download and delete. Calls
// block; HTTP failures throw HttpException, a reply of another shape AppException.
class DirectusFilesApi final
{
public:
    explicit DirectusFilesApi(DirectusClient &client);

    // The new file's id.
    [[nodiscard]] QString uploadBytes(const QByteArray &bytes, const QString &fileName);
    // The tenant's backup records ("id", "title", "filename_download", "uploaded_on"), newest
    // first: names under the tenant's prefix or under one of the legacy business-name prefixes.
    [[nodiscard]] QList<Json> listBackups(const QString &tenantId,
                                          const QStringList &legacyBusinessNames = {},
                                          int limit = 100);
    void deleteFile(const QString &fileId);
    // The file's bytes, read through the asset service like every other cloud file.
    [[nodiscard]] QByteArray downloadBytes(const QString &fileId);

    // "brindo-backup-" + tenant id + "-": the start of every backup name of the tenant.
    [[nodiscard]] static QString backupPrefix(const QString &tenantId);
    // The filter of listBackups: the tenant prefix, then each distinct trimmed legacy name
    // followed by "-"; one condition alone, more under "_or".
    [[nodiscard]] static Json backupFilter(const QString &tenantId,
                                           const QStringList &legacyBusinessNames);

private:
    DirectusClient &m_client;
    DirectusAssetFileService m_assets;
};

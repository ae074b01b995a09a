#include "foundation/utils/file_export.h"

#include "foundation/utils/app_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString FileExport::targetDir()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty())
        return downloads;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString FileExport::save(const QByteArray &bytes, const QString &fileName, Access access)
{
    // Callers pass their own dated names; a name that tries to leave the folder is refused.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName == QLatin1String("..")
        || fileName == QLatin1String(".")) {
        throw AppException(QStringLiteral("Nama file tidak valid: ") + fileName);
    }
    const QString folder = targetDir();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + fileName;
    QSaveFile file(path);
    // Set before the first byte, so the data is never readable by others, not even briefly.
    const bool opened =
        file.open(QIODevice::WriteOnly)
        && (access == Access::Default
            || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    if (!opened || file.write(bytes) != bytes.size() || !file.commit())
        throw AppException(QStringLiteral("Gagal menyimpan file: ") + file.errorString());
    return path;
}

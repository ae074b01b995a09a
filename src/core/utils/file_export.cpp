/*
 * Picks a folder and writes the exported bytes into it as one file. QSaveFile writes to a
 * temporary file and puts it in place at commit, so a failed save leaves an earlier file of that
 * name as it was.
 */
#include "core/utils/file_export.h"

#include "core/utils/app_exception.h"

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

QString FileExport::save(const QByteArray &bytes, const QString &fileName)
{
    // Callers pass their own dated names; a name that tries to leave the folder is refused.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName == QLatin1String("..")
        || fileName == QLatin1String(".")) {
        throw AppException(QStringLiteral("Nama file tidak valid: ") + fileName);
    }
    const QString path = targetDir() + QLatin1Char('/') + fileName;
    QSaveFile file(path);
    // The order matters: a failed open or a short write ends the chain before commit, so partial
    // data does not reach the final path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppException(QStringLiteral("Gagal menyimpan file: ") + file.errorString());
    return path;
}

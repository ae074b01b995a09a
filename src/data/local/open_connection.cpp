#include "data/local/open_connection.h"

#include "core/utils/app_exception.h"
#include "data/local/app_support_folder.h"
#include "data/local/database_connection.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

bool AppDatabaseFile::installTemplate(const QString &path)
{
    if (QFileInfo::exists(path))
        return false;
    // A log left from a database that is gone would be replayed into the fresh copy.
    DatabaseConnection::discardOrphanedLogs(path);
    // A folder that cannot be made shows up as a failed write below.
    QDir().mkpath(QFileInfo(path).absolutePath());

    QFile source(QString::fromLatin1(templateResource));
    if (!source.open(QIODevice::ReadOnly)) {
        throw AppException(
            QStringLiteral("Unable to load asset: %1").arg(QString::fromLatin1(templateResource)));
    }
    const QByteArray bytes = source.readAll();

    // QSaveFile writes a temporary file, syncs it to the device and renames it on commit.
    const QString partial = path + QStringLiteral(".part");
    QSaveFile out(partial);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        throw AppException(QStringLiteral("Cannot write %1: %2")
                               .arg(QDir::toNativeSeparators(path), out.errorString()));
    }
    // QFile::rename refuses an existing target, so a file that appeared meanwhile is kept.
    QFile finished(partial);
    if (!finished.rename(path)) {
        const QString reason = finished.errorString();
        QFile::remove(partial);
        if (QFileInfo::exists(path))
            return false;
        throw AppException(
            QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason));
    }
    return true;
}

std::unique_ptr<DatabaseConnection> openConnection(std::function<QString()> folder)
{
    return std::make_unique<DatabaseConnection>([folder = std::move(folder)] {
        const QString path =
            QDir(folder()).filePath(QString::fromLatin1(AppDatabaseFile::fileName));
        AppDatabaseFile::installTemplate(path);
        return path;
    });
}

std::unique_ptr<DatabaseConnection> openConnection()
{
    return openConnection(resolveAppSupportFolder);
}

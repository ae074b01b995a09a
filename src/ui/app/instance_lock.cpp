#include "ui/app/instance_lock.h"

#include "foundation/utils/app_exception.h"

#include <QDir>
#include <QLockFile>

std::unique_ptr<QLockFile> InstanceLock::acquire(const QString &folder)
{
    if (!QDir().mkpath(folder)) {
        throw AppException(
            QStringLiteral("Cannot create %1").arg(QDir::toNativeSeparators(folder)));
    }
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(QString::fromLatin1(fileName)));
    // Held for the whole run: only a dead holder makes it stale, never its age.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    if (lock->error() == QLockFile::LockFailedError)
        return nullptr;
    throw AppException(QStringLiteral("Cannot lock %1").arg(QDir::toNativeSeparators(folder)));
}

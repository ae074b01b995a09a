#pragma once

#include "foundation/utils/app_exception.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Where a backup went.
enum class BackupDestination { Cloud, Local };

// The result of one backup run.
struct BackupOutcome
{
    BackupDestination destination = BackupDestination::Cloud;
    QString fileName;
    std::optional<QString> localPath; // set only for Local

    bool operator==(const BackupOutcome &) const = default;
};

// One archive in the local export folder.
struct LocalBackupFile
{
    QString name;
    QString path;
    QDateTime modified;
    qint64 sizeBytes = 0;

    bool operator==(const LocalBackupFile &) const = default;
};

// No tenant id is known for a backup or a restore.
class BackupSubscriptionUnknown final : public AppException
{
public:
    BackupSubscriptionUnknown();
};

// The text the user reads for a failed restore.
[[nodiscard]] QString backupRestoreErrorMessage(const std::exception &error);

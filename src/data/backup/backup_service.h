#pragma once

#include "data/backup/backup_archive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class DatabaseContext;

// What a restore that did not throw achieved. The data is replaced in both cases; only the
// default rows (accounts, payment methods, receipt texts, units) may still be missing.
enum class BackupRestoreResult { Restored, RestoredDefaultsPending };

// Places where tests step into a running export or restore (a write between two table reads, a
// crash inside the restore transaction). Unset in the application.
struct BackupProbe
{
    std::function<void(const QString &table)> afterTableRead;
    std::function<void(const QString &table)> afterTableRestored;
};

// Turns the business data of the main database into one ZIP archive and puts such an archive
// back. The only writer and reader of the backup format; it never talks to the cloud.
class BackupService final
{
public:
    static constexpr int schemaVersion = 15;

    explicit BackupService(DatabaseContext &db, BackupLimits limits = {}, BackupProbe probe = {});

    // The 24 backed-up tables in archive and restore order.
    [[nodiscard]] static const QStringList &tables();
    // The tables a restore empties before it fills the backed-up ones.
    [[nodiscard]] static const QStringList &clearedTables();

    // The archive of every backed-up table, read in one transaction so that the tables agree
    // with each other. Reads only; throws AppException when no archive comes out.
    [[nodiscard]] QByteArray exportArchive(const QString &tenantId);

    // Replaces the business data with the archive's. Every present entry and the manifest are
    // checked before anything is written (BackupFormatException); the writes run in one
    // transaction, so any failure leaves the old content. Throws LoyaltyPendingException while a
    // loyalty checkout is unsettled and AppException for another tenant's archive.
    BackupRestoreResult restore(const QByteArray &bytes, const QString &tenantId);

private:
    DatabaseContext &m_db;
    BackupLimits m_limits;
    BackupProbe m_probe;
};

// The manifest's "createdAt": local time as ISO 8601 without a zone, milliseconds always and
// microseconds only when they are not zero.
[[nodiscard]] QString backupCreatedAt(qint64 microsSinceEpoch);

/*
 * Reduces whatever a failed restore threw to one of three fixed texts, so that the raw text of an
 * exception never reaches the user.
 */
#include "domain/backup/backup_outcome.h"

BackupSubscriptionUnknown::BackupSubscriptionUnknown()
    : AppException(QStringLiteral("Langganan tidak ditemukan."))
{}

QString backupRestoreErrorMessage(const std::exception &error)
{
    if (dynamic_cast<const BackupSubscriptionUnknown *>(&error))
        return QStringLiteral("Langganan tidak ditemukan.");
    const auto *app = dynamic_cast<const AppException *>(&error);
    // This text only serves the comparison below and is not shown; exceptions outside AppException
    // offer just what(), read as UTF-8.
    const QString text = app ? app->userText() : QString::fromUtf8(error.what());
    // The tenant refusal of the restore is known by its words only.
    if (text.contains(QStringLiteral("langganan lain")))
        return QStringLiteral("Backup ini milik akun lain — tidak bisa dipulihkan.");
    return QStringLiteral("Berkas tidak dapat dibaca atau format backup tidak valid. Data aktif "
                          "tidak diubah. Periksa berkas lalu coba lagi.");
}

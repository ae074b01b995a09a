#include "data/local/attachment_storage.h"

#include "core/utils/app_exception.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace {

const QString kFolder = QStringLiteral("attachments");

QString safeNamePart(const QString &fileId)
{
    QString kept;
    kept.reserve(fileId.size());
    for (const QChar c : fileId) {
        const char16_t u = c.unicode();
        const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (letter || (u >= u'0' && u <= u'9') || u == u'-')
            kept.append(c);
    }
    return kept;
}

} // namespace

AttachmentStorage::AttachmentStorage(QString root)
    : m_root(std::move(root))
{}

bool AttachmentStorage::isSafeFileId(const QString &fileId)
{
    return !fileId.contains(QLatin1Char('/')) && !fileId.contains(QLatin1Char('\\'))
           && !fileId.contains(QLatin1String(".."));
}

QString AttachmentStorage::extensionFor(const QString &mimeType)
{
    if (mimeType == QLatin1String("image/jpeg"))
        return QStringLiteral(".jpg");
    if (mimeType == QLatin1String("image/png"))
        return QStringLiteral(".png");
    if (mimeType == QLatin1String("image/webp"))
        return QStringLiteral(".webp");
    if (mimeType == QLatin1String("application/pdf"))
        return QStringLiteral(".pdf");
    return QStringLiteral(".bin");
}

QString AttachmentStorage::saveCloud(const QString &fileId, const QByteArray &bytes,
                                     const QString &mimeType) const
{
    if (!isSafeFileId(fileId))
        throw AppException(QStringLiteral("Id file lampiran cloud tidak valid: ") + fileId);
    const QString name = QStringLiteral("cloud-") + safeNamePart(fileId) + extensionFor(mimeType);
    const QDir folder(QDir(m_root).filePath(kFolder));
    if (!folder.mkpath(QStringLiteral(".")))
        throw AppException(QStringLiteral("Folder lampiran tidak dapat dibuat: ") + folder.path());
    const QString target = folder.filePath(name);
    const QString part = target + QStringLiteral(".part");

    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        throw AppException(QStringLiteral("Gagal menyimpan lampiran: ") + file.errorString());
    }
    file.close();
    if (QFile::exists(target) && !QFile::remove(target))
        throw AppException(QStringLiteral("Gagal mengganti lampiran: ") + target);
    if (!QFile::rename(part, target))
        throw AppException(QStringLiteral("Gagal menyimpan lampiran: ") + target);
    return kFolder + QLatin1Char('/') + name;
}

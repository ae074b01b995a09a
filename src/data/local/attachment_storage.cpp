/*
 * Keeps attachment files in one folder under a root and hands out paths relative to that root.
 * Both ways of storing create the folder first, choose a file name of their own and return it
 * behind the folder's name; absolutePathOf turns such a path back into a full one for lookup and
 * removal. The sweep lists the same folder and compares bare file names, so a file just stored but
 * not yet among the known paths is spared only by its modification time.
 */
#include "data/local/attachment_storage.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/id_gen.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <utility>

namespace {

const QString kFolder = QStringLiteral("attachments");

// Drops every character but ASCII letters, digits and "-": "ab_1.x" becomes "ab1x". Ids that
// differ only in dropped characters therefore share one name.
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

// mkpath also succeeds when the folder is already there, so this can run before each store.
QDir attachmentFolder(const QString &root)
{
    const QDir folder(QDir(root).filePath(kFolder));
    if (!folder.mkpath(QStringLiteral(".")))
        throw AppException(QStringLiteral("Folder lampiran tidak dapat dibuat: ") + folder.path());
    return folder;
}

} // namespace

AttachmentStorage::AttachmentStorage(QString root)
    : m_root(std::move(root))
{}

// saveCloud asks this before safeNamePart, so an id with a separator is refused instead of being
// quietly stripped into another name.
bool AttachmentStorage::isSafeFileId(const QString &fileId)
{
    return !fileId.contains(QLatin1Char('/')) && !fileId.contains(QLatin1Char('\\'))
           && !fileId.contains(QLatin1String(".."));
}

// The match is exact and case-sensitive; anything else gets ".bin". The extension is part of the
// stored name, so one id saved under two types gives two files.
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
    const QDir folder = attachmentFolder(m_root);
    const QString target = folder.filePath(name);
    const QString part = target + QStringLiteral(".part");

    QFile file(part);
    // A short write counts as a failure, and the flush makes errors from buffered bytes show up
    // here, before the old target is touched.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        throw AppException(QStringLiteral("Gagal menyimpan lampiran: ") + file.errorString());
    }
    file.close();
    // QFile::rename does not overwrite an existing file, so the old target has to go first.
    if (QFile::exists(target) && !QFile::remove(target))
        throw AppException(QStringLiteral("Gagal mengganti lampiran: ") + target);
    if (!QFile::rename(part, target))
        throw AppException(QStringLiteral("Gagal menyimpan lampiran: ") + target);
    return kFolder + QLatin1Char('/') + name;
}

QString AttachmentStorage::save(const QString &pickedPath) const
{
    const QDir folder = attachmentFolder(m_root);
    const QString base = QFileInfo(pickedPath).fileName();
    // A dot at position 0 does not start an extension: "scan.PNG" gives ".PNG", while ".scan" and
    // "scan" both give ".jpg".
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? base.mid(dot) : QStringLiteral(".jpg");
    const QString name = IdGen::v4() + extension;
    const QString target = folder.filePath(name);
    if (!QFile::copy(pickedPath, target))
        throw AppException(QStringLiteral("Foto tidak dapat disalin: ") + base);
    QFile copy(target);
    if (!copy.open(QIODevice::ReadWrite)
        || !copy.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime)) {
        // Closed before the removal, because Windows does not delete a file that is still open.
        copy.close();
        QFile::remove(target);
        throw AppException(QStringLiteral("Foto tidak dapat disalin: ") + base);
    }
    return kFolder + QLatin1Char('/') + name;
}

// An absolute path comes back unchanged, since QDir::filePath adds the root only to relative ones.
QString AttachmentStorage::absolutePathOf(const QString &relativePath) const
{
    return QDir(m_root).filePath(relativePath);
}

QFileInfo AttachmentStorage::fileOf(const QString &relativePath) const
{
    return QFileInfo(absolutePathOf(relativePath));
}

void AttachmentStorage::remove(const QString &relativePath) const
{
    const QString path = absolutePathOf(relativePath);
    if (QFile::exists(path))
        QFile::remove(path);
}

qint64 AttachmentStorage::totalBytes() const
{
    const QDir folder(QDir(m_root).filePath(kFolder));
    qint64 total = 0;
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden))
        total += entry.size();
    return total;
}

int AttachmentStorage::sweepOrphans(const QSet<QString> &knownPaths) const
{
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-60);
    QSet<QString> known;
    // Reduced to the part after the last slash, so "attachments\a.jpg" and "attachments/a.jpg"
    // both protect a.jpg. The extra QString is a copy, because replace changes the string it is
    // called on.
    for (const QString &path : knownPaths)
        known.insert(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).section(u'/', -1));
    const QDir folder(QDir(m_root).filePath(kFolder));
    int deleted = 0;
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (known.contains(entry.fileName()))
            continue;
        const QDateTime modified = entry.lastModified().toUTC();
        // A time that cannot be read leaves the file.
        if (!modified.isValid() || modified > cutoff)
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++deleted;
    }
    return deleted;
}

#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QSet>
#include <QString>

// The photo files of orders: the "attachments" folder under the documents folder. Paths given
// out are relative to the documents folder ("attachments/<name>").
class AttachmentStorage final
{
public:
    // root: the folder the relative paths start from (the documents folder).
    explicit AttachmentStorage(QString root);

    [[nodiscard]] const QString &root() const { return m_root; }

    // Copies a picked file under a new UUID name (its extension kept in its letter case, ".jpg"
    // when it has none) and returns the relative path. The copy is stamped with the current time,
    // so a sweep running meanwhile takes it for new. Throws AppException when it fails.
    QString save(const QString &pickedPath) const;

    // Stores a cloud file under "cloud-" + the id's letters, digits and "-" + an extension by
    // MIME type, replacing the file of that name, and returns its relative path. The bytes go
    // to "<name>.part" first. An id holding "/", "\" or ".." is refused; file-system failures
    // throw AppException.
    QString saveCloud(const QString &fileId, const QByteArray &bytes,
                      const QString &mimeType) const;

    [[nodiscard]] QString absolutePathOf(const QString &relativePath) const;
    [[nodiscard]] QFileInfo fileOf(const QString &relativePath) const;
    // Removes the file when it exists; failures are ignored.
    void remove(const QString &relativePath) const;
    // The size of every file directly in the folder; 0 on any failure.
    [[nodiscard]] qint64 totalBytes() const;
    // Deletes the files of the folder that no known path names and that were last modified over
    // a minute ago; gives how many it deleted. Failures end the sweep quietly.
    int sweepOrphans(const QSet<QString> &knownPaths) const;

    // False for an id that could name a place outside the folder.
    [[nodiscard]] static bool isSafeFileId(const QString &fileId);
    [[nodiscard]] static QString extensionFor(const QString &mimeType);

private:
    QString m_root;
};

#pragma once

#include <QByteArray>
#include <QString>

// The photo files of orders: the "attachments" folder under the documents folder. Paths given
// out are relative to the documents folder ("attachments/<name>").
class AttachmentStorage final
{
public:
    // root: the folder the relative paths start from (the documents folder).
    explicit AttachmentStorage(QString root);

    [[nodiscard]] const QString &root() const { return m_root; }

    // Stores a cloud file under "cloud-" + the id's letters, digits and "-" + an extension by
    // MIME type, replacing the file of that name, and returns its relative path. The bytes go
    // to "<name>.part" first. An id holding "/", "\" or ".." is refused; file-system failures
    // throw AppException.
    QString saveCloud(const QString &fileId, const QByteArray &bytes,
                      const QString &mimeType) const;

    // False for an id that could name a place outside the folder.
    [[nodiscard]] static bool isSafeFileId(const QString &fileId);
    [[nodiscard]] static QString extensionFor(const QString &mimeType);

private:
    QString m_root;
};

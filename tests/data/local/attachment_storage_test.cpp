#include "data/local/attachment_storage.h"

#include "core/utils/app_exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(AttachmentStorageTest, ACloudFileIsStoredUnderANameMadeOfItsIdAndType)
{
    QTemporaryDir documents;
    AttachmentStorage storage(documents.path());
    const struct
    {
        const char *id;
        const char *mimeType;
        const char *path;
    } cases[] = {
        {"3f1c2a9e-7b4d", "image/jpeg", "attachments/cloud-3f1c2a9e-7b4d.jpg"},
        {"AB_12 x.y", "image/png", "attachments/cloud-AB12xy.png"},
        {"f", "image/webp", "attachments/cloud-f.webp"},
        {"f", "application/pdf", "attachments/cloud-f.pdf"},
        {"f", "text/plain", "attachments/cloud-f.bin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(storage.saveCloud(c.id, "bytes", c.mimeType), c.path);
        EXPECT_EQ(contentOf(QDir(documents.path()).filePath(c.path)), "bytes");
    }
    // A second download of the same file replaces the first; no part file stays.
    EXPECT_EQ(storage.saveCloud("f", "new bytes", "image/webp"), "attachments/cloud-f.webp");
    EXPECT_EQ(contentOf(documents.path() + "/attachments/cloud-f.webp"), "new bytes");
    EXPECT_TRUE(QDir(documents.path() + "/attachments").entryList({"*.part"}).isEmpty());

    for (const char *id : {"../x", "a/b", "a\\b", ".."}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(storage.saveCloud(id, "bytes", "image/jpeg"), AppException);
    }
}

} // namespace

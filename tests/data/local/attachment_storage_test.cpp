/*
 * Runs AttachmentStorage on real files in temporary directories: storing downloaded bytes, copying
 * picked files, and sweeping out files no one refers to. The storage returns paths relative to its
 * documents directory, so the tests resolve them before touching the disk. Modification times are
 * set back by hand, which tests the sweep's age limit without waiting.
 */
#include "data/local/attachment_storage.h"

#include "foundation/utils/app_exception.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so a missing file fails the comparison with the
// expected bytes.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(AttachmentStorageTest, ACloudFileIsStoredUnderANameMadeOfItsIdAndType)
{
    QTemporaryDir documents;
    AttachmentStorage storage(documents.path());
    // Underscore, space and dot drop out of the id while hyphens stay: "AB_12 x.y" gives "AB12xy".
    // A type with no extension of its own here, such as text/plain, falls back to ".bin".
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

    // Separators and ".." are refused outright, not dropped like the single dot above.
    for (const char *id : {"../x", "a/b", "a\\b", ".."}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(storage.saveCloud(id, "bytes", "image/jpeg"), AppException);
    }
}

} // namespace

namespace {

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// ReadWrite keeps the contents; WriteOnly alone would truncate the file and spoil the byte totals
// checked later.
void age(const QString &path, int seconds)
{
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds),
                     QFileDevice::FileModificationTime);
}

} // namespace

TEST(AttachmentStorageTest, APickedFileIsCopiedUnderANewNameKeepingItsExtension)
{
    QTemporaryDir documents;
    QTemporaryDir picked;
    AttachmentStorage storage(documents.path());
    const QString png = writeFile(QDir(picked.path()).filePath("photo.PNG"), "png");
    // An hour is well past the sweep's limit, so a copy that inherited this time would be deleted
    // below.
    age(png, 3600);
    const QString bare = writeFile(QDir(picked.path()).filePath("photo"), "bare");

    const QString stored = storage.save(png);
    EXPECT_TRUE(QRegularExpression("^attachments/[0-9a-f-]{36}\\.PNG$").match(stored).hasMatch())
        << stored.toStdString();
    EXPECT_EQ(contentOf(storage.absolutePathOf(stored)), "png");
    // The copy is new to a sweep, whatever the picked file's age.
    EXPECT_EQ(storage.sweepOrphans({}), 0);
    EXPECT_TRUE(storage.fileOf(stored).exists());

    EXPECT_TRUE(storage.save(bare).endsWith(".jpg"));
    // Saving the same source twice must give two names, so neither copy overwrites the other.
    EXPECT_NE(storage.save(png), stored);
    EXPECT_THROW((void)storage.save(QDir(picked.path()).filePath("gone.jpg")), AppException);
}

TEST(AttachmentStorageTest, TheSweepDeletesOnlyUnknownFilesOlderThanAMinute)
{
    QTemporaryDir documents;
    AttachmentStorage storage(documents.path());
    // Nothing to list yet: no failure, nothing counted.
    EXPECT_EQ(storage.sweepOrphans({}), 0);
    EXPECT_EQ(storage.totalBytes(), 0);

    const QString known = storage.saveCloud("known", "12345", "image/png");
    const QString recent = storage.saveCloud("recent", "123", "image/png");
    const QString old = storage.saveCloud("old", "1", "image/png");
    const QString part = storage.absolutePathOf(old) + ".part";
    writeFile(part, "interrupted");
    // The ages fall on both sides of the one-minute limit. The known file is as old as the unknown
    // one, so only being listed can save it.
    for (const QString &path : {known, recent, old})
        age(storage.absolutePathOf(path), path == recent ? 30 : 120);
    age(part, 120);
    // Part files count too: "interrupted" adds 11 bytes.
    EXPECT_EQ(storage.totalBytes(), 5 + 3 + 1 + 11);

    // The two deletions are the old file and its part file. A listed path with no file behind it
    // changes nothing.
    EXPECT_EQ(storage.sweepOrphans({known, "attachments/elsewhere.jpg"}), 2);
    EXPECT_TRUE(storage.fileOf(known).exists());
    EXPECT_TRUE(storage.fileOf(recent).exists());
    EXPECT_FALSE(storage.fileOf(old).exists());
    EXPECT_FALSE(QFile::exists(part));

    // Removing a file that is already gone must not fail.
    storage.remove(recent);
    storage.remove(recent);
    EXPECT_EQ(storage.totalBytes(), 5);
}

/*
 * Checks how photos are added, limited, removed and swept for orders, against a test database and
 * real files in temporary folders. Each test creates a source file in one folder, and the
 * repository copies it into another whose contents are then counted. Settings go through the same
 * database, so a test can change a limit between two calls. Results are compared both as stored
 * rows and as files on disk.
 */
#include "application/attachments/data/attachment_repository.h"

#include "data/local/attachment_storage.h"
#include "data/local/daos/order_attachment_dao.h"
#include "data/local/daos/setting_dao.h"
#include "application/settings/data/settings_repository.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AttachmentRepositoryTest : public ::testing::Test
{
protected:
    QString picked(const char *name)
    {
        const QString path = QDir(pickedDir.path()).filePath(name);
        QFile file(path);
        // The four bytes are no real image, yet addPhoto is expected to accept the file, so these
        // tests say nothing about decoding or scaling.
        file.open(QIODevice::WriteOnly);
        file.write("jpeg");
        return path;
    }

    QStringList storedFiles() const
    {
        // A folder that does not exist yet lists as empty, so this also works before the first
        // photo is stored.
        return QDir(QDir(documents.path()).filePath("attachments")).entryList(QDir::Files);
    }

    // Members are built in this order: the DAOs need the database, and the repository needs the
    // documents folder, the DAO and the settings.
    TestDatabase db;
    QTemporaryDir documents;
    QTemporaryDir pickedDir;
    std::shared_ptr<OrderAttachmentDao> dao = std::make_shared<OrderAttachmentDao>(db);
    std::shared_ptr<SettingsRepository> settings =
        std::make_shared<SettingsRepository>(std::make_shared<SettingDao>(db), nullptr);
    AttachmentRepository repository{dao, std::make_shared<AttachmentStorage>(documents.path()),
                                    settings};
};

} // namespace

TEST_F(AttachmentRepositoryTest, TheLimitCountsEveryLivePhotoButSkipsJobLogPhotos)
{
    const QString photo = picked("a.jpg");
    // No limit is stored yet, so five is the default, and the sixth photo is refused without
    // leaving a file.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(repository.addPhoto("o1", photo), AddAttachmentResult::added);
    EXPECT_EQ(repository.addPhoto("o1", photo), AddAttachmentResult::limitReached);
    EXPECT_EQ(storedFiles().size(), 5);
    // Another order has its own count.
    EXPECT_EQ(repository.addPhoto("o2", photo), AddAttachmentResult::added);

    const QList<OrderAttachment> rows = repository.forOrder("o1");
    // Removing deletes the file and frees a place, so o1 goes from five to four and back to five.
    repository.remove(rows.first().id);
    EXPECT_FALSE(QFile::exists(repository.absolutePathOf(rows.first().path)));
    EXPECT_EQ(repository.addPhoto("o1", photo), AddAttachmentResult::added);

    // A job-log photo goes past the full limit, then counts toward it.
    settings->set("attachment_max_count", "3");
    // With the limit at 3, o3 takes one job-log photo and two plain ones before the fourth is
    // refused. o1 already holds five, yet its job-log photo is still added.
    EXPECT_EQ(repository.addPhoto("o3", photo, QString("log-1")), AddAttachmentResult::added);
    EXPECT_EQ(repository.addPhoto("o1", photo, QString("log-2")), AddAttachmentResult::added);
    EXPECT_EQ(repository.addPhoto("o3", photo), AddAttachmentResult::added);
    EXPECT_EQ(repository.addPhoto("o3", photo), AddAttachmentResult::added);
    EXPECT_EQ(repository.addPhoto("o3", photo), AddAttachmentResult::limitReached);
    EXPECT_EQ(repository.pathsForJobStatusLog("log-1").size(), 1);
    EXPECT_TRUE(QFile::exists(repository.pathsForJobStatusLog("log-1").first()));

    // The removed row stays known, so the sweep leaves every file a row names.
    EXPECT_EQ(repository.sweepOrphanFiles(), 0);
    // Ten files: o1 has its five plus one job-log photo, o2 has one, and o3 has three.
    EXPECT_EQ(storedFiles().size(), 5 + 1 + 1 + 2 + 1);
}

TEST_F(AttachmentRepositoryTest, SettingsFallBackToTheirDefaultsWhenAbsentOrNotANumber)
{
    EXPECT_EQ(repository.settings(), (AttachmentSettings{5, 1600}));
    // A word in place of a number falls back to 5, while the valid dimension beside it is still
    // used: each setting falls back on its own.
    settings->set("attachment_max_count", "lima");
    settings->set("attachment_max_dimension", "2048");
    EXPECT_EQ(repository.settings(), (AttachmentSettings{5, 2048}));
    repository.setMaxCount(10);
    repository.setMaxDimension(1024);
    EXPECT_EQ(settings->get("attachment_max_count"), QString("10"));
    EXPECT_EQ(repository.settings(), (AttachmentSettings{10, 1024}));
}

TEST_F(AttachmentRepositoryTest, AFailedCopyOrRowInsertStoresNothing)
{
    // This source was never created, so the copy itself fails.
    EXPECT_EQ(repository.addPhoto("o1", QDir(pickedDir.path()).filePath("gone.jpg")),
              AddAttachmentResult::failed);
    EXPECT_TRUE(storedFiles().isEmpty());

    // The trigger aborts each insert, so the source file is fine but the row cannot be stored; no
    // copy may stay behind.
    db.connection().executeScript("CREATE TRIGGER refuse BEFORE INSERT ON order_attachments "
                                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_EQ(repository.addPhoto("o1", picked("a.jpg")), AddAttachmentResult::failed);
    EXPECT_TRUE(storedFiles().isEmpty());
    EXPECT_TRUE(repository.forOrder("o1").isEmpty());

    // An unknown id must be harmless; the test passes here if the call simply returns.
    repository.remove("no-such-row");
}

/*
 * Runs backup and restore through the runner against a test database, a fake file store and a
 * temporary home folder, and checks where the archive ends up. The fixture's constructor signs a
 * user in, goes online and picks lite mode; a test then changes one of these through the container
 * and calls the runner. A run either uploads the archive or leaves it as a file in the download
 * folder. The tests therefore compare the outcome with the store's contents, with that folder and
 * with the revision counter of the file collection.
 */
#include "application/backup/backup_runner.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/backup/backup_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/utils/file_export.h"
#include "data/backup/backup_service.h"
#include "data/local/cloud_collections.h"
#include "data/remote/directus_client.h"
#include "data/remote/files_api.h"
#include "data/remote/session_cache.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "application/backup/backup_list_providers.h"
#include "support/fake_file_store.h"
#include "support/fake_secure_storage.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Turns an asynchronous result into a plain value while the event loop keeps running. An exception
// held by the future is thrown again from result(), which is what the EXPECT_THROW checks below
// rely on.
template<typename T>
T settled(QFuture<T> future)
{
    // A timeout is recorded as a failure but does not leave the function; result() then blocks
    // until the future finishes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
    return future.result();
}

class BackupRunnerTest : public ::testing::Test
{
protected:
    BackupRunnerTest()
    {
        // The download folder is worked out from the home directory, so the tests write into the
        // temporary one. Qt's test mode has to be off, as it would send the standard paths to a
        // separate folder of its own.
        qputenv("HOME", home.path().toUtf8());
        QStandardPaths::setTestModeEnabled(false);
        // The one row that the restore test deletes and expects back.
        db.connection().execute("INSERT INTO customers (id, name) VALUES ('cus-1','Budi')");
        // The fifth field is the subscription; it becomes the "t-1" in the backup names.
        signIn(DirectusUser{"u-1", {}, {}, {}, QStringLiteral("t-1"), {}});
        container.overrideWithValue(sessionCacheProvider, cache);
        container.overrideWithValue(backupServiceProvider, service);
        container.overrideWithValue(directusFilesApiProvider, files);
        setOnline(true);
        setMode(AppMode::Lite);
    }

    // Replaces the user and drops the value already read, so that the next read sees the new one.
    // The two setters below work the same way.
    void signIn(std::optional<DirectusUser> user)
    {
        container.overrideWithValue(signedInUserProvider, std::move(user));
        container.invalidate(signedInUserProvider);
    }
    void setOnline(bool online)
    {
        container.overrideWithValue(isOnlineProvider, online);
        container.invalidate(isOnlineProvider);
    }
    void setMode(AppMode mode)
    {
        container.overrideWithValue(appModeProvider, mode);
        container.invalidate(appModeProvider);
    }
    [[nodiscard]] QStringList downloads() const
    {
        return QDir(FileExport::targetDir()).entryList(QDir::Files);
    }

    // Members are built from top to bottom and destroyed in reverse: the storage and queue come
    // before the token store, the transport before the client, and the container before the runner
    // that uses it.
    QTemporaryDir home;
    TestDatabase db;
    // Works on the same database the tests query, so a restore shows up in their SELECT.
    std::shared_ptr<BackupService> service = std::make_shared<BackupService>(db);
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeFileStore store;
    DirectusClient client{store.transport, tokens};
    std::shared_ptr<DirectusFilesApi> files = std::make_shared<DirectusFilesApi>(client);
    MemoryPreferences prefs;
    std::shared_ptr<SessionCache> cache = std::make_shared<SessionCache>(prefs);
    // The file store's collection signal, which the cloud backup list follows.
    int filesRevision()
    {
        // Tests compare this with a value read before the run, so the starting number does not
        // matter.
        return container.read(collectionRevisionProvider(QString(Collection::Files)))->state();
    }

    ProviderContainer container;
    BackupRunner runner{container};
};

} // namespace

TEST_F(BackupRunnerTest, OnlineLiteUploadKeepsTheThreeNewestPrefixedBackups)
{
    // With the new upload there are six files under this tenant's prefix; the limit of three
    // leaves 4, 5 and the new one.
    for (int i = 1; i <= 5; ++i)
        store.add(QStringLiteral("brindo-backup-t-1-240601-%1.zip").arg(i));
    // Neither name starts with this tenant's prefix, so the clean-up has to leave both alone,
    // although they are zip files too.
    store.add("Kopi Kita-lama.zip");
    store.add("brindo-backup-t-2-240601-9.zip");

    const int listed = filesRevision();
    const BackupOutcome outcome = settled(runner.run());

    EXPECT_EQ(outcome.destination, BackupDestination::Cloud);
    // The cloud list reads again: the file store has no table to follow.
    EXPECT_EQ(filesRevision(), listed + 1);
    EXPECT_FALSE(outcome.localPath);
    EXPECT_TRUE(downloads().isEmpty());
    EXPECT_EQ(store.names(), QStringList({"brindo-backup-t-1-240601-4.zip",
                                          "brindo-backup-t-1-240601-5.zip", "Kopi Kita-lama.zip",
                                          "brindo-backup-t-2-240601-9.zip", outcome.fileName}));
}

TEST_F(BackupRunnerTest, ProKeepsEveryCloudBackupAndFailedDeletesStillCountAsUploaded)
{
    for (int i = 1; i <= 5; ++i)
        store.add(QStringLiteral("brindo-backup-t-1-240601-%1.zip").arg(i));
    // Pro has no limit of three: the five files and the new one make six.
    setMode(AppMode::Pro);
    EXPECT_EQ(settled(runner.run()).destination, BackupDestination::Cloud);
    EXPECT_EQ(store.files().size(), 6);

    setMode(AppMode::Lite);
    // The clean-up after an upload may fail without changing the outcome. Nothing is removed, so
    // the six files become seven.
    store.failDeletes = true;
    EXPECT_EQ(settled(runner.run()).destination, BackupDestination::Cloud);
    EXPECT_EQ(store.files().size(), 7);
}

TEST_F(BackupRunnerTest, FailedUploadSavesAnOwnerOnlyFileThatRestoresItsRows)
{
    store.failUploads = true;
    const int listed = filesRevision();
    const BackupOutcome outcome = settled(runner.run());

    EXPECT_EQ(outcome.destination, BackupDestination::Local);
    // Nothing reached the cloud, so its list has no reason to read again.
    EXPECT_EQ(filesRevision(), listed);
    EXPECT_TRUE(QRegularExpression("^brindo-backup-t-1-\\d{6}-\\d{13}\\.zip$")
                    .match(outcome.fileName)
                    .hasMatch())
        << outcome.fileName.toStdString();
    ASSERT_TRUE(outcome.localPath);
    EXPECT_EQ(*outcome.localPath, QDir(FileExport::targetDir()).filePath(outcome.fileName));
    const QFile::Permissions ownerGroupOther(0x7077); // leaves out the "current user" bits
    // Owner read and write are 0x4000 and 0x2000, so the masked value must be 0x6000; a single
    // group or other bit would fail the check.
    EXPECT_EQ(QFile::permissions(*outcome.localPath) & ownerGroupOther,
              QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(downloads(), QStringList{outcome.fileName});

    // Emptying the table first proves that the row comes out of the archive and was not simply
    // still there.
    db.connection().execute("DELETE FROM customers");
    const QByteArray bytes = settled(runner.readLocalBackup(*outcome.localPath));
    EXPECT_EQ(settled(runner.restoreFromBytes(bytes)), BackupRestoreResult::Restored);
    EXPECT_EQ(rowTexts(db.connection(), "SELECT id, name FROM customers"),
              QStringList{"cus-1 Budi"});
}

TEST_F(BackupRunnerTest, OfflineSavesLocallyWithoutAskingTheCloud)
{
    setOnline(false);
    EXPECT_EQ(settled(runner.run()).destination, BackupDestination::Local);
    EXPECT_TRUE(store.transport.requests().isEmpty());
}

TEST_F(BackupRunnerTest, TenantComesFromTheSignedInUserElseTheCachedOne)
{
    // Nobody is signed in and the cache is still empty, so no tenant can be found. Both calls must
    // fail before they send a request or write a file.
    signIn(std::nullopt);
    EXPECT_THROW(settled(runner.run()), BackupSubscriptionUnknown);
    // The bytes are no archive, yet the unknown subscription is what gets reported.
    EXPECT_THROW(settled(runner.restoreFromBytes("x")), BackupSubscriptionUnknown);
    EXPECT_TRUE(store.transport.requests().isEmpty());
    EXPECT_TRUE(downloads().isEmpty());

    cache->saveUser(DirectusUser{"u-1", {}, {}, {}, QStringLiteral("t-9"), {}});
    // A signed-in user without a subscription falls back to the cached user's, here "t-9".
    signIn(DirectusUser{"u-1", {}, {}, {}, QString(), {}});
    EXPECT_EQ(runner.subscriptionId(), "t-9");
    EXPECT_TRUE(settled(runner.run()).fileName.startsWith("brindo-backup-t-9-"));
}

TEST_F(BackupRunnerTest, LocalBackupsAreTheZipFilesOfTheFolderNewestFirst)
{
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(BackupRunner::localBackupsIn(home.filePath("missing")).isEmpty());

    const QDir folder(home.path());
    // A directory with a matching name must not be listed as a backup.
    folder.mkdir("x.zip");
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    // Only the first two qualify: the extension is matched without regard to case, and it has to
    // be the end of the name.
    const struct
    {
        const char *name;
        int ageSeconds;
    } files[] = {{"A.ZIP", 60}, {"b.zip", 10}, {"notes.txt", 0}, {"c.zip.Xa12Bc", 0}};
    for (const auto &f : files) {
        QFile file(folder.filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("zip");
        file.flush(); // a later flush would stamp the time again
        // Ages are subtracted from one base time, so b.zip (10 seconds) is newer than A.ZIP (60
        // seconds) however fast the files are written.
        file.setFileTime(base.addSecs(-f.ageSeconds), QFileDevice::FileModificationTime);
    }

    const QList<LocalBackupFile> listed = BackupRunner::localBackupsIn(home.path());
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].name, "b.zip");
    EXPECT_EQ(listed[1].name, "A.ZIP");
    EXPECT_EQ(listed[1].path, folder.filePath("A.ZIP"));
    EXPECT_EQ(listed[1].sizeBytes, 3);
    EXPECT_GT(listed[0].modified, listed[1].modified);
    // A file that has gone since it was listed fails through the future, not with empty bytes.
    EXPECT_THROW(settled(runner.readLocalBackup(folder.filePath("gone.zip"))), AppException);
}

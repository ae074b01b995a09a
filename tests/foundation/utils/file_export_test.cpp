/*
 * Saves files into the export folder and checks their place, content and permissions. Each test
 * points HOME at its own temporary directory before asking for the target folder, so the order of
 * those lines matters. The last test kills a child process during a save and inspects the file
 * from the parent.
 */
#include "foundation/utils/app_exception.h"
#include "foundation/utils/file_export.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

TEST(FileExportTest, SavesIntoTargetFolderAndReplaces)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    // Test mode would make QStandardPaths answer with its own test locations instead of following
    // HOME.
    QStandardPaths::setTestModeEnabled(false);
    const QString dir = FileExport::targetDir();
    ASSERT_FALSE(dir.isEmpty());
    QDir().mkpath(dir);
    const QString path = FileExport::save("a", QStringLiteral("stok-250617.csv"));
    EXPECT_EQ(path, dir + QStringLiteral("/stok-250617.csv"));
    FileExport::save("bc", QStringLiteral("stok-250617.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("bc"));
    // A name that climbs out of the target folder is refused.
    EXPECT_THROW(FileExport::save("x", QStringLiteral("../escape.csv")), AppException);
}

TEST(FileExportTest, OwnerOnlySaveMakesTheMissingFolderAndHidesTheFileFromOthers)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(false);
    // Guards the premise: the save below has to create the folder itself.
    ASSERT_FALSE(QDir(FileExport::targetDir()).exists());

    const QString path = FileExport::save("zip", "b.zip", FileExport::Access::OwnerOnly);

    EXPECT_TRUE(QFile::exists(path));
    const QFile::Permissions ownerGroupOther(0x7077); // leaves out the "current user" bits
    EXPECT_EQ(QFile::permissions(path) & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
}

TEST(FileExportTest, SaveKilledMidWriteLeavesThePreviousFileOrTheWholeNewOne)
{
    // The fast style forks at the EXPECT_EXIT, so the child shares this test's HOME and its saved
    // file; the threadsafe style would run the test again from the top.
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(false);
    const QString path = FileExport::save("previous", "b.zip", FileExport::Access::OwnerOnly);
    // 128 MiB, to keep the write busy when the signal comes.
    const QByteArray next(128 << 20, 'x');

    EXPECT_EXIT(
        {
            // The kill lands while the large save is still writing, or just after it.
            std::thread killer([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // SIGKILL ends the whole process, not just this thread, and leaves no chance for
                // cleanup.
                std::raise(SIGKILL);
            });
            FileExport::save(next, "b.zip", FileExport::Access::OwnerOnly);
            killer.join();
        },
        ::testing::KilledBySignal(SIGKILL), "");

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // Compared inside EXPECT_TRUE so that a failure prints the size, not the whole content.
    EXPECT_TRUE(content == "previous" || content == next) << content.size();
    EXPECT_EQ(QDir(FileExport::targetDir()).entryList({"*.zip"}, QDir::Files),
              QStringList{"b.zip"});
}

/*
 * Checks that a saved file lands in the export folder, that a second save under its name replaces
 * it, and that a name leading out of the folder is refused.
 */
#include "core/utils/app_exception.h"
#include "core/utils/file_export.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FileExportTest, SavesIntoTargetFolderAndReplaces)
{
    QTemporaryDir home;
    // Set before targetDir() is asked, so the test writes below the temporary home.
    qputenv("HOME", home.path().toUtf8());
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
    EXPECT_THROW(FileExport::save("x", QStringLiteral("../escape.csv")), AppException);
}

/*
 * Runs one set of typed writes and reads against a store held in memory and one kept in an INI
 * file, so both meet the same expectations. The INI case then opens a second store on the same
 * path and reads again what the first one left there. The last case gives the store a path that
 * cannot exist and expects the write to throw.
 */
#include "foundation/storage/ini_preferences.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/utils/app_exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Both stores keep the same contract: a value reads back with the type it was written with.
void checkTypedValues(Preferences &preferences)
{
    // The leading @, the quotes and the equals sign can carry meaning in an INI file, so this text
    // must come back unchanged.
    preferences.setString(QStringLiteral("teks"), QStringLiteral("@nilai \"berkutip\" = 1"));
    // Too large for 32 bits, so a store that narrowed its integers would fail here.
    preferences.setInt(QStringLiteral("angka"), -1700000000000);
    preferences.setBool(QStringLiteral("tanda"), true);
    // The second write to this key must replace the type along with the value, although both would
    // print as 42.
    preferences.setString(QStringLiteral("berganti"), QStringLiteral("42"));
    preferences.setInt(QStringLiteral("berganti"), 42);

    EXPECT_EQ(preferences.getString(QStringLiteral("teks")),
              QStringLiteral("@nilai \"berkutip\" = 1"));
    EXPECT_EQ(preferences.getInt(QStringLiteral("angka")), -1700000000000);
    EXPECT_EQ(preferences.getBool(QStringLiteral("tanda")), true);
    // Asking for the wrong type yields nullopt, not a converted value or an exception.
    EXPECT_EQ(preferences.getInt(QStringLiteral("teks")), std::nullopt);
    EXPECT_EQ(preferences.getString(QStringLiteral("angka")), std::nullopt);
    EXPECT_EQ(preferences.getString(QStringLiteral("berganti")), std::nullopt);
    EXPECT_EQ(preferences.getInt(QStringLiteral("berganti")), 42);

    preferences.remove(QStringLiteral("tanda"));
    EXPECT_FALSE(preferences.contains(QStringLiteral("tanda")));
    EXPECT_EQ(preferences.getBool(QStringLiteral("tanda")), std::nullopt);
}

TEST(PreferencesTest, MemoryStoreKeepsTypes)
{
    MemoryPreferences preferences;
    checkTypedValues(preferences);
}

TEST(PreferencesTest, IniStoreKeepsTypesAcrossReopening)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("preferences.ini"));
    {
        IniPreferences preferences(path);
        checkTypedValues(preferences);
    }
    // The first store is destroyed by now, so these reads depend on what reached the file.
    const IniPreferences reopened(path);
    EXPECT_EQ(reopened.getString(QStringLiteral("teks")),
              QStringLiteral("@nilai \"berkutip\" = 1"));
    EXPECT_EQ(reopened.getInt(QStringLiteral("angka")), -1700000000000);
    EXPECT_EQ(reopened.getInt(QStringLiteral("berganti")), 42);
    EXPECT_FALSE(reopened.contains(QStringLiteral("tanda")));
}

TEST(PreferencesTest, IniWriteThatCannotReachTheFileThrows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The store's folder would have to be where a plain file is.
    QFile blocker(dir.filePath(QStringLiteral("berkas")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Construction stands outside the EXPECT_THROW: only the write is expected to fail.
    IniPreferences preferences(dir.filePath(QStringLiteral("berkas/preferences.ini")));
    EXPECT_THROW(preferences.setBool(QStringLiteral("install_classified"), true), AppException);
}

} // namespace

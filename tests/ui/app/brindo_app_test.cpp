/*
 * Builds BrindoApp over memory stores and checks that theme and language come from the saved
 * preferences at the start and from their controllers afterwards. The preferences must be filled
 * before the application is built, because the first expectations read its starting state.
 */
#include "ui/app/brindo_app.h"

#include "application/core/app/app_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/storage/memory_secure_storage.h"
#include "ui/core/theme/app_theme.h"
#include "application/settings/feature_flags.h"
#include "application/common/locale_controller.h"
#include "application/settings/theme_mode_controller.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(BrindoAppTest, FollowsTheChosenThemeAndLanguage)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setString(QStringLiteral("theme_mode"), QStringLiteral("dark"));
    prefs->setString(QStringLiteral("app_locale"), QStringLiteral("id"));
    ProviderContainer container;
    container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
    container.overrideWithValue<std::shared_ptr<SecureStorage>>(
        secureStorageProvider, std::make_shared<MemorySecureStorage>());
    // A plain store of switches, so that building the application does not need the device's
    // database for them.
    container.overrideWithValue(featureFlagStoreProvider, FeatureFlagStore());

    BrindoApp app(container);
    EXPECT_EQ(AppTheme::current().brightness(), Brightness::Dark);
    EXPECT_EQ(AppTheme::current().kit, AppKitTheme::dark());
    EXPECT_EQ(app.locale().language(), QLocale::Indonesian);

    // The expectations follow without a wait, so both controllers must apply a change before they
    // return.
    container.read(themeModeProvider)->setMode(ThemeMode::Light);
    container.read(localeControllerProvider)->setLocale(QStringLiteral("en"));
    EXPECT_EQ(AppTheme::current().brightness(), Brightness::Light);
    EXPECT_EQ(AppTheme::current().kit, AppKitTheme::light());
    EXPECT_EQ(app.locale().language(), QLocale::English);
    // The choice is also written back, so the next start would find "light" instead of "dark".
    EXPECT_EQ(prefs->getString(QStringLiteral("theme_mode")), QStringLiteral("light"));
}

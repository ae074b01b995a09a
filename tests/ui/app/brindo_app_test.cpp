#include "app/brindo_app.h"

#include "core/providers/app_providers.h"
#include "core/storage/memory_preferences.h"
#include "core/storage/memory_secure_storage.h"
#include "core/theme/app_theme.h"
#include "features/settings/application/feature_flags.h"
#include "features/common/application/locale_controller.h"
#include "features/settings/application/theme_mode_controller.h"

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
    container.overrideWithValue(featureFlagStoreProvider, FeatureFlagStore());

    BrindoApp app(container);
    EXPECT_EQ(AppTheme::current().brightness(), Brightness::Dark);
    EXPECT_EQ(AppTheme::current().kit, AppKitTheme::dark());
    EXPECT_EQ(app.locale().language(), QLocale::Indonesian);

    container.read(themeModeProvider)->setMode(ThemeMode::Light);
    container.read(localeControllerProvider)->setLocale(QStringLiteral("en"));
    EXPECT_EQ(AppTheme::current().brightness(), Brightness::Light);
    EXPECT_EQ(AppTheme::current().kit, AppKitTheme::light());
    EXPECT_EQ(app.locale().language(), QLocale::English);
    EXPECT_EQ(prefs->getString(QStringLiteral("theme_mode")), QStringLiteral("light"));
}

/*
 * Keeps the theme choice both as the notifier's value and as a short name in the preferences. The
 * constructor parses the stored name into the starting value, and setMode stores the new name
 * before it publishes the mode. parse and nameOf must stay inverse to each other, or a choice
 * would not survive a restart.
 */
#include "features/settings/application/theme_mode_controller.h"

#include "core/providers/app_providers.h"
#include "core/storage/preferences.h"
#include "core/utils/app_constants.h"

// The base is initialised before the member, so prefs is still intact when it is read here and is
// moved from afterwards. It must not be null.
ThemeModeController::ThemeModeController(std::shared_ptr<Preferences> prefs)
    : ValueNotifier<ThemeMode>(parse(prefs->getString(StorageKey::ThemeMode)))
    , m_prefs(std::move(prefs))
{}

ThemeMode ThemeModeController::parse(const std::optional<QString> &stored)
{
    if (stored == QLatin1String("light"))
        return ThemeMode::Light;
    if (stored == QLatin1String("dark"))
        return ThemeMode::Dark;
    // Absent or unknown text ends here as well, which is why "system" needs no test of its own.
    return ThemeMode::System;
}

QString ThemeModeController::nameOf(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        return QStringLiteral("dark");
    case ThemeMode::System:
        return QStringLiteral("system");
    }
    return QStringLiteral("system");
}

void ThemeModeController::setMode(ThemeMode mode)
{
    m_prefs->setString(StorageKey::ThemeMode, nameOf(mode));
    set(mode);
}

const NotifierProvider<ThemeModeController>
    themeModeProvider(QStringLiteral("themeModeProvider"), [](ProviderRef &ref) {
        return std::make_shared<ThemeModeController>(ref.watch(sharedPrefsProvider));
    });

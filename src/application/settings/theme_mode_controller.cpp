/*
 * Holds the theme mode as an observable value backed by the preferences: it is parsed once at
 * construction, and setMode saves each change before listeners hear of it. parse and nameOf must
 * stay in step, or a saved mode would not survive a restart.
 */
#include "application/settings/theme_mode_controller.h"

#include "application/core/app/app_providers.h"
#include "foundation/storage/preferences.h"
#include "foundation/utils/app_constants.h"

// The base is initialised before m_prefs, so prefs is still valid when parse reads it.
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
    // Saved first, so a throwing write leaves the published mode unchanged.
    m_prefs->setString(StorageKey::ThemeMode, nameOf(mode));
    set(mode);
}

const NotifierProvider<ThemeModeController>
    themeModeProvider(QStringLiteral("themeModeProvider"), [](ProviderRef &ref) {
        return std::make_shared<ThemeModeController>(ref.watch(sharedPrefsProvider));
    });

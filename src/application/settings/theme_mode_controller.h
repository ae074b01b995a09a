#pragma once

#include "foundation/models/theme_mode.h"
#include "application/core/providers/provider_container.h"

#include <QString>

#include <memory>

class Preferences;

// The device's theme choice, kept in "theme_mode": "light", "dark", anything else follows the
// system.
class ThemeModeController final : public ValueNotifier<ThemeMode>
{
public:
    explicit ThemeModeController(std::shared_ptr<Preferences> prefs);

    // Stores the mode's name, then publishes it. Throws when the write fails.
    void setMode(ThemeMode mode);

    [[nodiscard]] static ThemeMode parse(const std::optional<QString> &stored);
    [[nodiscard]] static QString nameOf(ThemeMode mode);

private:
    std::shared_ptr<Preferences> m_prefs;
};

extern const NotifierProvider<ThemeModeController> themeModeProvider;

#pragma once

#include "application/core/providers/provider_container.h"

#include <QString>

#include <memory>
#include <optional>

class Preferences;

// The language the user chose, as a bare language code ("id", "en"); none until one is chosen.
class LocaleController final : public ValueNotifier<std::optional<QString>>
{
public:
    explicit LocaleController(std::shared_ptr<Preferences> prefs);

    // Stores the code under "app_locale", then publishes it. Throws when the write fails,
    // leaving the state as it was.
    void setLocale(const QString &languageCode);

private:
    std::shared_ptr<Preferences> m_prefs;
};

extern const NotifierProvider<LocaleController> localeControllerProvider;

/*
 * Holds the chosen interface language as observable state, seeded from the preferences when the
 * controller is built and written back on each change.
 */
#include "application/common/locale_controller.h"

#include "application/core/app/app_providers.h"
#include "foundation/storage/preferences.h"
#include "foundation/utils/app_constants.h"

// The base class is initialised before m_prefs, so prefs is still intact when getString is called
// on it.
LocaleController::LocaleController(std::shared_ptr<Preferences> prefs)
    : ValueNotifier<std::optional<QString>>(prefs->getString(StorageKey::AppLocale))
    , m_prefs(std::move(prefs))
{}

void LocaleController::setLocale(const QString &languageCode)
{
    m_prefs->setString(StorageKey::AppLocale, languageCode);
    set(languageCode);
}

const NotifierProvider<LocaleController>
    localeControllerProvider(QStringLiteral("localeControllerProvider"), [](ProviderRef &ref) {
        return std::make_shared<LocaleController>(ref.watch(sharedPrefsProvider));
    });

/*
 * Resolves the interface language from the locale controller's state at the moment of the call;
 * the result is a plain string, so callers must ask again after a change.
 */
#include "application/common/shell_language.h"

#include "foundation/l10n/app_text.h"
#include "application/common/locale_controller.h"

QString shellLanguage(ProviderContainer &container)
{
    const std::optional<QString> chosen = container.read(localeControllerProvider)->state();
    return chosen ? normalizedLanguageCode(*chosen) : QStringLiteral("id");
}

QString shellText(ProviderContainer &container, const QString &indonesian)
{
    return appText(shellLanguage(container), indonesian);
}

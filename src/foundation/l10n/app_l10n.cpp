/*
 * Picks the message holder for a locale name. Support check and lookup both normalize the name
 * first, so region suffixes and retired codes are accepted: "in_ID" becomes "id" and yields
 * AppL10nId.
 */
#include "foundation/l10n/app_l10n.h"

#include "foundation/l10n/app_text.h"
#include "foundation/utils/app_exception.h"

#include <QStringList>

bool AppL10n::isSupported(const QString &localeName)
{
    const QString code = normalizedLanguageCode(localeName);
    return code == QLatin1String("en") || code == QLatin1String("id");
}

std::unique_ptr<AppL10n> lookupAppL10n(const QString &localeName)
{
    const QString code = normalizedLanguageCode(localeName);
    if (code == QLatin1String("en"))
        return std::make_unique<AppL10nEn>();
    if (code == QLatin1String("id"))
        return std::make_unique<AppL10nId>();
    // Reached for languages that isSupported rejects; the message quotes the name as given, not
    // its normalized code.
    throw AppException(
        QStringLiteral("AppL10n.delegate failed to load unsupported locale \"%1\". "
                       "This is likely an issue with the localizations generation tool.")
            .arg(localeName));
}

QStringList appSupportedLocales()
{
    return {QStringLiteral("en"), QStringLiteral("id")};
}

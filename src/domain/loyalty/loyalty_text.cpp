/*
 * The QLocale overload passes its BCP 47 name to the string overload, which alone makes the
 * choice; any language but English gets Indonesian.
 */
#include "domain/loyalty/loyalty_text.h"

#include "foundation/l10n/app_text.h"

#include <QLocale>

QString loyaltyText(const QString &localeName, const QString &indonesian, const QString &english)
{
    return normalizedLanguageCode(localeName) == QLatin1String("en") ? english : indonesian;
}

QString loyaltyText(const QLocale &locale, const QString &indonesian, const QString &english)
{
    return loyaltyText(locale.bcp47Name(), indonesian, english);
}

#pragma once

#include <QString>

class QLocale;

// The loyalty screens carry each text as an Indonesian and English pair: the English one when the
// locale's language, deprecated codes replaced ("in" reads as "id"), is "en".
[[nodiscard]] QString loyaltyText(const QString &localeName, const QString &indonesian,
                                  const QString &english);
[[nodiscard]] QString loyaltyText(const QLocale &locale, const QString &indonesian,
                                  const QString &english);

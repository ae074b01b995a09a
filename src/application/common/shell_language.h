#pragma once

#include <QString>

class ProviderContainer;

// The interface language the user chose ("id" until one is chosen).
[[nodiscard]] QString shellLanguage(ProviderContainer &container);
// appText in that language.
[[nodiscard]] QString shellText(ProviderContainer &container, const QString &indonesian);

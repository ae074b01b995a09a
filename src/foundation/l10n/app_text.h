#pragma once

#include <QString>

#include <optional>

// English for the Indonesian texts of the translated screens; the text itself otherwise.
[[nodiscard]] QString appText(const QString &languageCode, const QString &indonesian);

// The current primary language subtag of a locale name, deprecated codes replaced ("in" -> "id").
[[nodiscard]] QString normalizedLanguageCode(const QString &localeName);

// The fixed Indonesian-to-English dictionary: the English of a key, or nothing.
[[nodiscard]] std::optional<QString> englishFor(const QString &indonesian);

struct DictionaryEntry
{
    const char *indonesian;
    const char *english;
};

// Every entry, in the dictionary's own order.
[[nodiscard]] const DictionaryEntry *dictionaryEntries(int *count);

/*
 * Translates Indonesian screen texts into English, using the Indonesian text itself as the key.
 * appText normalizes the language code, then looks the text up in a hash built from the entry
 * table.
 */
#include "foundation/l10n/app_text.h"

#include <QHash>

namespace {

const QHash<QString, QString> &dictionary()
{
    // Built once on the first call; C++ makes this initialization thread-safe, and the map is
    // const afterwards. If a key occurs twice in the table, insert keeps the later English text.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        int count = 0;
        const DictionaryEntry *entries = dictionaryEntries(&count);
        m.reserve(count);
        for (int i = 0; i < count; ++i)
            m.insert(QString::fromUtf8(entries[i].indonesian),
                     QString::fromUtf8(entries[i].english));
        return m;
    }();
    return map;
}

} // namespace

QString normalizedLanguageCode(const QString &localeName)
{
    // Keeps what precedes the first underscore or hyphen: "en_US" gives "en" and "zh-Hant_TW"
    // gives "zh". Lowercasing must come before the lookup below, whose keys are lowercase.
    QString code =
        localeName.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    // The platform's locale type replaces these retired ISO 639 codes.
    static const QHash<QString, QString> deprecated{{QStringLiteral("in"), QStringLiteral("id")},
                                                    {QStringLiteral("iw"), QStringLiteral("he")},
                                                    {QStringLiteral("ji"), QStringLiteral("yi")},
                                                    {QStringLiteral("jw"), QStringLiteral("jv")},
                                                    {QStringLiteral("mo"), QStringLiteral("ro")},
                                                    {QStringLiteral("tl"), QStringLiteral("fil")}};
    // A code that is not listed is its own default and comes back unchanged.
    return deprecated.value(code, code);
}

std::optional<QString> englishFor(const QString &indonesian)
{
    const auto it = dictionary().constFind(indonesian);
    if (it == dictionary().constEnd())
        return std::nullopt;
    return *it;
}

QString appText(const QString &languageCode, const QString &indonesian)
{
    if (normalizedLanguageCode(languageCode) != QLatin1String("en"))
        return indonesian;
    // A text without an entry is shown in Indonesian rather than left blank.
    return englishFor(indonesian).value_or(indonesian);
}

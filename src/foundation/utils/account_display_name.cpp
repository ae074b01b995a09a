/*
 * Builds the display form of a name by collapsing blanks, splitting it into words and letting
 * formatWord() choose the casing of each. A missing or blank name gives the fallback exactly as
 * passed, without casing.
 */
#include "foundation/utils/account_display_name.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

bool isAsciiUpper(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

QString formatWord(const QString &word)
{
    static const QSet<QString> acronyms{QStringLiteral("atm"),  QStringLiteral("bca"),
                                        QStringLiteral("bni"),  QStringLiteral("bri"),
                                        QStringLiteral("bsi"),  QStringLiteral("btn"),
                                        QStringLiteral("cimb"), QStringLiteral("edc"),
                                        QStringLiteral("qris"), QStringLiteral("va")};
    // Acronyms are matched in any casing and before the other rules, so "Bca" becomes "BCA".
    if (acronyms.contains(word.toLower()))
        return word.toUpper();
    bool upperAfterFirst = false;
    // Starts at the second letter, because a leading capital alone does not make a word
    // mixed-case: "Budi" does not count, "goPay" does.
    for (qsizetype i = 1; i < word.size(); ++i)
        upperAfterFirst = upperAfterFirst || isAsciiUpper(word.at(i));
    // A mixed-case brand ("goPay") keeps its spelling; only the first letter is raised.
    if (word.size() > 1 && word != word.toUpper() && upperAfterFirst)
        return word.left(1).toUpper() + word.mid(1);
    // Reached by all-capital and plain words: "BUDI" and "budi" both become "Budi".
    return word.left(1).toUpper() + word.mid(1).toLower();
}

} // namespace

QString titleCaseDisplayName(const std::optional<QString> &name, const QString &fallback)
{
    if (!name)
        return fallback;
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    // Leaves single spaces between words and none at the ends, so the split gives no empty word: "
    // toko   bca " ends up as "Toko BCA".
    const QString cleaned = QString(*name).replace(blanks, QStringLiteral(" ")).trimmed();
    if (cleaned.isEmpty())
        return fallback;
    QStringList words = cleaned.split(QLatin1Char(' '));
    for (QString &word : words)
        word = formatWord(word);
    return words.join(QLatin1Char(' '));
}

QString accountDisplayName(const std::optional<QString> &name, const QString &fallback)
{
    return titleCaseDisplayName(name, fallback);
}

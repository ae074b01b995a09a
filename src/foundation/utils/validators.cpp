/*
 * Checks form input and yields the message to show, or nothing when the input passes. The
 * required, email and password checks treat a missing text as a failure, while the short-text
 * check lets it pass. Lengths for short texts are counted in whole characters, not UTF-16 units.
 */
#include "foundation/utils/validators.h"

#include <QRegularExpression>

std::optional<QString> Validators::required(const std::optional<QString> &text,
                                            const QString &label)
{
    if (!text || text->trimmed().isEmpty())
        return label + QStringLiteral(" wajib diisi");
    return std::nullopt;
}

std::optional<QString> Validators::email(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return QStringLiteral("Email wajib diisi");
    // Unicode blanks (a pasted no-break space) count as white space too.
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.match(text->trimmed()).hasMatch())
        return QStringLiteral("Format email tidak valid");
    return std::nullopt;
}

std::optional<QString> Validators::password(const std::optional<QString> &text)
{
    // The text is not trimmed, so leading and trailing blanks count towards the six.
    if (!text || text->size() < 6)
        return QStringLiteral("Kata sandi minimal 6 karakter");
    return std::nullopt;
}

int Validators::characterCount(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The second half of a surrogate pair is skipped, so "a" plus one emoji is three units but
        // counts 2; a lone surrogate still counts as one.
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

QString Validators::firstCharacters(const QString &text, int max)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool continues =
            text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate();
        // The cut falls where character max + 1 starts, which keeps pairs whole: with max 2, "a",
        // an emoji and "b" are cut at unit 3.
        if (!continues && ++count > max)
            return text.left(i);
    }
    return text;
}

std::optional<QString> Validators::shortText(const std::optional<QString> &text,
                                             const QString &label)
{
    if (!text || characterCount(*text) <= kMaxShortText)
        return std::nullopt;
    return label + QStringLiteral(" maksimal %1 karakter").arg(kMaxShortText);
}

/*
 * Checks form input and returns the message for the first rule broken. A missing value and a blank
 * one get the same message.
 */
#include "core/utils/validators.h"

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
    // The text is not trimmed here, so blanks count towards the six.
    if (!text || text->size() < 6)
        return QStringLiteral("Kata sandi minimal 6 karakter");
    return std::nullopt;
}

/*
 * Checks an optional phone after trimming and returns an error text, or no value when the phone is
 * blank or acceptable.
 */
#include "application/customers/data/customer_phone.h"

#include <QRegularExpression>

std::optional<QString> validateCustomerPhone(const std::optional<QString> &phone)
{
    const QString text = phone.value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Allows 7 to 20 characters after an optional plus, starting with a digit: "+62 812-3456"
    // passes, "12345" is too short.
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9][0-9 ()-]{6,19}$"));
    if (pattern.match(text).hasMatch())
        return std::nullopt;
    return QStringLiteral("Masukkan nomor telepon yang valid");
}

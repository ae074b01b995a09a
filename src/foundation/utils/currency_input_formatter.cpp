/*
 * Rebuilds the field's text from its digits alone, so stale separators vanish and are set afresh:
 * "1.2345" becomes "12.345".
 */
#include "foundation/utils/currency_input_formatter.h"

#include "foundation/utils/money.h"

CurrencyEditResult CurrencyInputFormatter::formatEdit(const QString &newText)
{
    QString digits;
    for (const QChar c : newText) {
        // Digits past the fifteenth are dropped, so Money::parse cannot overflow and answer 0.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < maxDigits)
            digits += c;
    }
    if (digits.isEmpty())
        return {};
    const QString shown = Money::plain(Money::parse(digits));
    return {shown, int(shown.size())};
}

qint64 CurrencyInputFormatter::valueOf(const QString &text)
{
    return Money::parse(text);
}

#pragma once

#include <QString>

// The money field's edit rule: digits only, at most 15 of them, shown grouped, caret at the end.
struct CurrencyEditResult
{
    QString text;
    int caret = 0;

    bool operator==(const CurrencyEditResult &) const = default;
};

namespace CurrencyInputFormatter {

inline constexpr int maxDigits = 15;

[[nodiscard]] CurrencyEditResult formatEdit(const QString &newText);
// The amount a formatted field holds.
[[nodiscard]] qint64 valueOf(const QString &text);

} // namespace CurrencyInputFormatter

#pragma once

#include <QString>

// Whole-rupiah amounts as text, in the id_ID grouping ("." every three digits).
namespace Money {

[[nodiscard]] QString format(qint64 amount);
[[nodiscard]] QString format(double amount);
[[nodiscard]] QString plain(qint64 amount);
[[nodiscard]] QString plain(double amount);
// Digits of the text as whole rupiah; 0 when there are none or they overflow 64 bits.
[[nodiscard]] qint64 parse(const QString &text);

} // namespace Money

// The one rounding rule for money: half away from zero.
[[nodiscard]] qint64 roundHalfAwayFromZero(double value);

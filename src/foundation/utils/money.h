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

// Money arithmetic that never wraps: a result past the 64-bit range stays at the end it passed,
// so a sum that is too large stays too large instead of turning negative or small.
namespace MoneyMath {

// The largest amount a stored sale may carry: what the cloud's JSON numbers hold exactly.
inline constexpr qint64 maxAmount = 9'007'199'254'740'991; // 2^53 - 1

[[nodiscard]] qint64 add(qint64 a, qint64 b);
[[nodiscard]] qint64 subtract(qint64 a, qint64 b);
[[nodiscard]] qint64 multiply(qint64 a, qint64 b);
// Within -maxAmount ... maxAmount.
[[nodiscard]] bool inRange(qint64 amount);

} // namespace MoneyMath

#pragma once

#include <QRgb>

// The stock screens' own colours: a movement of 0 or more, a negative one, and the badges.
namespace StockColors {

inline constexpr QRgb positive = 0xFF16B070;
inline constexpr QRgb positiveTint = 0xFFE7F7EF;
inline constexpr QRgb negative = 0xFFD1436D;
inline constexpr QRgb negativeTint = 0xFFFBE7EC;
inline constexpr QRgb low = 0xFFCC8E30;
inline constexpr QRgb lowTint = 0xFFFBF1DF;

// "+5", "+0" or "-3".
[[nodiscard]] inline QRgb ofQuantity(qint64 qty)
{
    return qty >= 0 ? positive : negative;
}

} // namespace StockColors

#pragma once

#include "ui/core/widgets/bd_icons.h"

// Glyphs of the icon font the stock screens use beyond the kit's named ones.
namespace StockIcons {

inline constexpr BdIcon arrowDownward = BdIcon(0xe5db);
inline constexpr BdIcon arrowForward = BdIcon(0xe5c8);
inline constexpr BdIcon arrowUpward = BdIcon(0xe5d8);
inline constexpr BdIcon northEast = BdIcon(0xe0b2);
inline constexpr BdIcon southWest = BdIcon(0xe0b5);
inline constexpr BdIcon clear = BdIcon(0xe14c);
inline constexpr BdIcon description = BdIcon(0xe873);
inline constexpr BdIcon download = BdIcon(0xe2c4);
inline constexpr BdIcon gridOn = BdIcon(0xe3ec);
inline constexpr BdIcon history = BdIcon(0xe889);
inline constexpr BdIcon pdf = BdIcon(0xe415);
inline constexpr BdIcon tune = BdIcon(0xe429);
inline constexpr BdIcon warning = BdIcon(0xe002);

} // namespace StockIcons

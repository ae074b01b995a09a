#pragma once

#include "ui/core/widgets/bd_icons.h"

// Glyphs of the icon font used by the catalogue, cashier and purchasing screens only; kept apart
// from the shell's set so that adding one does not touch every page.
namespace BdExtraIcons {

inline constexpr BdIcon straighten = static_cast<BdIcon>(0xe41c);
inline constexpr BdIcon label = static_cast<BdIcon>(0xe892);
inline constexpr BdIcon deleteOutline = static_cast<BdIcon>(0xe92e);
inline constexpr BdIcon tune = static_cast<BdIcon>(0xe429);
inline constexpr BdIcon cancel = static_cast<BdIcon>(0xe5c9);
inline constexpr BdIcon calendar = static_cast<BdIcon>(0xe935);
inline constexpr BdIcon wallet = static_cast<BdIcon>(0xe850);
inline constexpr BdIcon moreVert = static_cast<BdIcon>(0xe5d4);
inline constexpr BdIcon addPhoto = static_cast<BdIcon>(0xe439);
inline constexpr BdIcon swapHoriz = static_cast<BdIcon>(0xe8d4);
inline constexpr BdIcon removeCircleOutline = static_cast<BdIcon>(0xe15d);
inline constexpr BdIcon addCircleOutline = static_cast<BdIcon>(0xe147);

} // namespace BdExtraIcons

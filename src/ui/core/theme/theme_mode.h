#pragma once

#include "foundation/models/theme_mode.h"
#include "ui/core/theme/app_color_scheme.h"

class QPalette;

// The form the mode asks for; System takes the desktop's.
[[nodiscard]] Brightness resolveBrightness(ThemeMode mode, Brightness platform);
// Dark when the palette's window colour is closer to black than to white.
[[nodiscard]] Brightness brightnessOfPalette(const QPalette &palette);

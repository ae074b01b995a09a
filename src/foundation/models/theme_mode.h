#pragma once

// The look the user chose; System follows the desktop's.
enum class ThemeMode { System, Light, Dark };

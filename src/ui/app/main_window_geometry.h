#pragma once

#include <QLatin1StringView>
#include <QRect>

class Preferences;
class QWidget;

// Where the main window opens and how it comes back: a size that fits the screen, then the size
// and position the user left it at, kept as a device preference.
namespace MainWindowGeometry {

// The device preference holding the last size and position.
inline constexpr QLatin1StringView storageKey{"window_geometry"};
inline constexpr QSize preferredSize{1280, 800};
// Kept free around a first window, so its frame fits on the screen too.
inline constexpr int screenMargin = 24;

// The first window: the preferred size, or what the screen's free area (without task bars and
// docks) leaves, centred in that area.
[[nodiscard]] QRect initial(const QRect &available);
// Puts the window where it was when saved; false (and nothing changed) without a usable record.
// A window saved on a larger or another screen is brought inside the screens there are now.
bool restore(QWidget *window, const Preferences &prefs);
void save(const QWidget *window, Preferences &prefs);

} // namespace MainWindowGeometry

#pragma once

#include <QString>

// The application's name for users, version name and build number, fixed by the build.
namespace AppInfo {
[[nodiscard]] QString name();
[[nodiscard]] QString versionName();
[[nodiscard]] QString buildNumber();
// "windows", "macos" or "linux": the platform this build runs on.
[[nodiscard]] QString platformName();
} // namespace AppInfo

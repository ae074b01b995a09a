#pragma once

#include <QString>

class QIcon;

// The sign-in screens' small drawn icons and fixed texts.
namespace LoginIcons {

[[nodiscard]] QIcon mail();
[[nodiscard]] QIcon lock();
// An open eye, or a struck-through one.
[[nodiscard]] QIcon eye(bool open);
// The chat application's round green logo.
[[nodiscard]] QIcon chat();
[[nodiscard]] QString emailExample();

} // namespace LoginIcons

#pragma once

#include <QSize>

// Layout breakpoints, as pure functions of the window's logical size.
namespace BreakpointX {

// Shortest side at least 600: tablet and desktop layouts.
[[nodiscard]] bool isTablet(QSize size);
// Width at least 1024: the widened workspace.
[[nodiscard]] bool isExpanded(QSize size);

} // namespace BreakpointX

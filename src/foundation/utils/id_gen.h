#pragma once

#include <QString>

namespace IdGen {

// A random UUID v4 in lower case, 36 characters, no braces.
[[nodiscard]] QString v4();

} // namespace IdGen

#pragma once

#include <QString>
#include <QStringList>

namespace IdGen {

// A random UUID v4 in lower case, 36 characters, no braces.
[[nodiscard]] QString v4();

// count UUIDs v4 for the rows of one change: one random UUID whose last eight hex digits count
// up from their random start. Text keys of one change then sit side by side in an index, so
// storing them touches one or two of its pages instead of one page each.
[[nodiscard]] QStringList v4Run(qsizetype count);

} // namespace IdGen

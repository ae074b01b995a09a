#pragma once

#include <QString>
#include <QStringList>

namespace IdGen {

// A random UUID v4 in lower case, 36 characters, no braces.
[[nodiscard]] QString v4();

// UUIDs v4 for rows written one change after another (a sale's rows, the sync writes kept and
// queued for them): one random UUID per process whose last eight hex digits count up, drawn
// anew before the count would wrap. Ids made in turn then sort in turn, so each change's rows
// are appended to their indexes, next to the previous change's, instead of landing on a page
// of their own in every index (which a long history of random keys makes a page read and a
// page write each). Thread-safe.
class V4Run final
{
public:
    [[nodiscard]] QString next();
};

// count ids of one run.
[[nodiscard]] QStringList v4Run(qsizetype count);

} // namespace IdGen

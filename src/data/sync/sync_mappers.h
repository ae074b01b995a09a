#pragma once

#include "foundation/utils/json_fwd.h"

#include <QString>

#include <optional>

// Conversions of the values of cloud rows, shared by every reader of them.
namespace SyncMappers {

// None, empty or unreadable text gives 0; a zone ("Z" or an offset) is honoured, a text without
// one is read as local time.
[[nodiscard]] qint64 isoToUnix(const std::optional<QString> &text);
[[nodiscard]] QString unixToIso(qint64 seconds);
// True for true, the number 1, the text "1" and the text "true" only.
[[nodiscard]] bool boolOf(const Json &value);
[[nodiscard]] bool boolOrDefault(const Json &value, bool fallback);
// A number as a double, another value read from its text; null or unreadable gives none.
[[nodiscard]] std::optional<double> doubleOrNull(const Json &value);
// Whole rupiah: an integer unchanged, another number or a numeric text rounded half away from
// zero; null or unreadable gives 0.
[[nodiscard]] qint64 moneyToInt(const Json &value);

} // namespace SyncMappers

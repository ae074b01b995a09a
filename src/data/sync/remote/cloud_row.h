#pragma once

#include "foundation/utils/json_fwd.h"

#include <QString>

#include <optional>

// Reads of one field of a cloud row as the mirror sources map them. A field that is missing or
// null is absent.
namespace CloudRow {

// The field's value; null when missing.
[[nodiscard]] const Json &field(const Json &row, const char *key);
[[nodiscard]] bool isAbsent(const Json &row, const char *key);
// Text as it is, numbers and booleans as written; absent gives none.
[[nodiscard]] std::optional<QString> text(const Json &row, const char *key);
// As text, absent giving the empty text.
[[nodiscard]] QString textOrEmpty(const Json &row, const char *key);
// moneyToInt, absent giving none.
[[nodiscard]] std::optional<qint64> intOrNull(const Json &row, const char *key);
[[nodiscard]] qint64 moneyToInt(const Json &row, const char *key);
[[nodiscard]] bool boolOf(const Json &row, const char *key);
[[nodiscard]] bool boolOrDefault(const Json &row, const char *key, bool fallback);
// Seconds since the epoch of the field's text; absent, empty or unreadable gives 0.
[[nodiscard]] qint64 isoToUnix(const Json &row, const char *key);
// isoToUnix, absent giving none.
[[nodiscard]] std::optional<qint64> unixOrNull(const Json &row, const char *key);
// The whole number written in the value's text form ("2", not "2.0" or "x"); none otherwise.
[[nodiscard]] std::optional<qint64> integerOfText(const Json &value);

// A reference as an id: the "id" of an expanded row, else the value's text; an empty text or
// a missing value gives none.
[[nodiscard]] std::optional<QString> refId(const Json &value);
} // namespace CloudRow

#pragma once

#include "foundation/utils/json_fwd.h"

#include <QDateTime>
#include <QString>

#include <initializer_list>

// Reading the loosely typed rows of a cloud answer: missing or odd values read as empty or 0.
namespace CloudRows {

// The value at a dotted path of nested objects; null where a step is missing.
[[nodiscard]] const Json &at(const Json &row, std::initializer_list<const char *> path);
[[nodiscard]] QString textOf(const Json &value);
// A relation read through a dotted field arrives as an object, or as a bare id.
[[nodiscard]] QString relationKey(const Json &row, const char *relation);
// A whole number of the row, rounded; 0 when missing or unreadable.
[[nodiscard]] qint64 number(const Json &row, const char *field);
// The row's "created_at" in local time; the epoch when it cannot be read.
[[nodiscard]] QDateTime createdAt(const Json &row);

} // namespace CloudRows

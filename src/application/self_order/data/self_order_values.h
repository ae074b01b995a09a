#pragma once

#include "foundation/utils/json_fwd.h"

#include <QDateTime>
#include <QString>

#include <optional>

// How the self-order readers take values out of cloud records.
namespace SelfOrderValues {

// A reference: the "id" of an object, else the value as text; empty counts as absent.
[[nodiscard]] std::optional<QString> id(const Json &value);
// The "name" of the object under key, as text; absent when that is not an object.
[[nodiscard]] std::optional<QString> nestedName(const Json &row, const char *key);
// A number or numeric text rounded half away from zero; 0 otherwise.
[[nodiscard]] qint64 money(const Json &value);
// A number or numeric text as it is; 0 otherwise.
[[nodiscard]] double quantity(const Json &value);
// The product's name, then the item's when it differs; "Item" when neither has one.
[[nodiscard]] QString lineName(const Json &row);
// ISO-8601 text; anything else is absent.
[[nodiscard]] std::optional<QDateTime> isoTime(const Json &value);

} // namespace SelfOrderValues

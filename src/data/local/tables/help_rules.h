#pragma once

#include <QtGlobal>

#include <nlohmann/json_fwd.hpp>

// The sort position of help content: the content's number truncated to a whole number (2.7
// gives 2); missing, or not a number, gives 0.
[[nodiscard]] qint64 helpSortValue(const nlohmann::ordered_json &value);

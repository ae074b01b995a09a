#pragma once

// For headers that only name Json in declarations: the full library (foundation/utils/json.h) costs
// every file that includes it seconds to compile.
#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;

#pragma once

#include <QString>

#include <optional>

class HttpException;

// "errors"[0]."extensions"."code" of the server's error reply, or none when any step of that
// path is missing or of another type.
[[nodiscard]] std::optional<QString> httpErrorCode(const HttpException &error);

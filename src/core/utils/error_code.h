#pragma once

#include <QString>

#include <exception>

// The short text shown to users for a failure: "HTTP <status>", "NET <kind>", or the error's
// text on one line, cut to 90 characters.
[[nodiscard]] QString errorCode(const std::exception &error);
[[nodiscard]] QString errorCode(const std::exception_ptr &error);
[[nodiscard]] QString errorCodeOfText(const QString &text);

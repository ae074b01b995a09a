#pragma once

#include <QString>

#include <exception>

// The short text shown to users for a failure: "HTTP <status>", "NET <kind>", or the error's
// text on one line, cut to 90 characters.
[[nodiscard]] QString errorCode(const std::exception &error);
[[nodiscard]] QString errorCode(const std::exception_ptr &error);
[[nodiscard]] QString errorCodeOfText(const QString &text);
// The server's status of an HTTP failure; 0 for a lost connection or any other error.
[[nodiscard]] int httpStatusOf(const std::exception_ptr &error);

#pragma once

#include <QString>

#include <exception>

// What a screen shows for a failed write: the user's text of a refusal (an AppException that is
// neither an HTTP failure nor a fault such as a database error) as it stands, anything else as
// the screen's own fallback.
[[nodiscard]] QString refusalTextOr(const std::exception_ptr &error, const QString &fallback);

// Rethrows a refusal as it is and anything else as an AppException of `fallback`: a use case
// that words its own failures.
[[noreturn]] void rethrowRefusalOr(const std::exception_ptr &error, const QString &fallback);

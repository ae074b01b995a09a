#pragma once

#include <QString>

#include <exception>

// What a screen shows for a failed write: the user's text of a refusal (an AppException that is
// neither an HTTP failure nor a fault such as a database error) as it stands, anything else as
// the screen's own fallback.
[[nodiscard]] QString refusalTextOr(const std::exception_ptr &error, const QString &fallback);

// Any failure's own text: an AppException's user text (an HTTP failure's too), else what the
// error says of itself; empty for a failure that is no std::exception.
[[nodiscard]] QString failureTextOf(const std::exception_ptr &error);

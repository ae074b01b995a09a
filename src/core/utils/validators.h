#pragma once

#include <QString>

#include <optional>

// Form checks: nothing for a valid input, else the message to show under the field.
namespace Validators {

[[nodiscard]] std::optional<QString> required(const std::optional<QString> &text,
                                              const QString &label);
[[nodiscard]] std::optional<QString> email(const std::optional<QString> &text);
[[nodiscard]] std::optional<QString> password(const std::optional<QString> &text);

} // namespace Validators

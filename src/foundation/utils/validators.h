#pragma once

#include <QString>

#include <optional>

// Form checks: nothing for a valid input, else the message to show under the field.
namespace Validators {

[[nodiscard]] std::optional<QString> required(const std::optional<QString> &text,
                                              const QString &label);
[[nodiscard]] std::optional<QString> email(const std::optional<QString> &text);
[[nodiscard]] std::optional<QString> password(const std::optional<QString> &text);

// The longest name, code or other short text the cloud keeps, in characters.
inline constexpr int kMaxShortText = 255;
// Characters as the cloud counts them: a character outside the basic plane counts once.
[[nodiscard]] int characterCount(const QString &text);
// The first `max` characters, never splitting a character.
[[nodiscard]] QString firstCharacters(const QString &text, int max);
// label + " maksimal 255 karakter" for a text longer than the cloud keeps.
[[nodiscard]] std::optional<QString> shortText(const std::optional<QString> &text,
                                               const QString &label);

} // namespace Validators

#pragma once

#include <QString>

#include <optional>

// Display form of a name: words capitalised, bank and payment acronyms upper-cased.
[[nodiscard]] QString titleCaseDisplayName(const std::optional<QString> &name,
                                           const QString &fallback = QStringLiteral("-"));
[[nodiscard]] QString accountDisplayName(const std::optional<QString> &name,
                                         const QString &fallback = QStringLiteral("Akun"));

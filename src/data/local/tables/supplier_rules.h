#pragma once

#include <QString>

#include <optional>

// The supplier form's website check: nothing for an empty or acceptable text, else
// "Format website tidak valid". A text without "://" is checked as if "https://" stood in front;
// it is stored as typed.
[[nodiscard]] std::optional<QString> supplierWebsiteError(const QString &website);

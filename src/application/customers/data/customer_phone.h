#pragma once

#include <QString>

#include <optional>

// The phone field's check: nothing for a blank or acceptable number, else
// "Masukkan nomor telepon yang valid".
[[nodiscard]] std::optional<QString> validateCustomerPhone(const std::optional<QString> &phone);

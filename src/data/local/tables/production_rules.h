#pragma once

#include <QString>

#include <optional>

// How a recipe is made: ahead into stock, or at checkout when its item is sold.
enum class ProductionMode { Stock, OnSale };

namespace ProductionModeX {

// "stock" or "on_sale".
[[nodiscard]] QString storageName(ProductionMode mode);
// Any other stored text reads as no mode.
[[nodiscard]] std::optional<ProductionMode> fromStorage(const QString &stored);

} // namespace ProductionModeX

#include "data/local/tables/production_rules.h"

QString ProductionModeX::storageName(ProductionMode mode)
{
    return mode == ProductionMode::OnSale ? QStringLiteral("on_sale") : QStringLiteral("stock");
}

std::optional<ProductionMode> ProductionModeX::fromStorage(const QString &stored)
{
    if (stored == QLatin1StringView("stock"))
        return ProductionMode::Stock;
    if (stored == QLatin1StringView("on_sale"))
        return ProductionMode::OnSale;
    return std::nullopt;
}

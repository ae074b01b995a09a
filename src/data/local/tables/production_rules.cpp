#include "data/local/tables/production_rules.h"

#include "core/utils/money.h"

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

RunCosting costRun(const QList<RecipeLineCost> &lines, qint64 qty)
{
    RunCosting costing;
    for (const RecipeLineCost &line : lines) {
        MaterialCosting material;
        material.materialItem = line.materialItem;
        material.qty = line.qtyPerUnit * qty;
        material.unitCost = line.materialCost ? roundHalfAwayFromZero(*line.materialCost) : 0;
        material.totalCost = material.qty * material.unitCost;
        costing.totalCost += material.totalCost;
        costing.materials << material;
    }
    if (qty >= 1)
        costing.unitCost = roundHalfAwayFromZero(double(costing.totalCost) / double(qty));
    return costing;
}

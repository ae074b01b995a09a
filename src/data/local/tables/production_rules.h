#pragma once

#include <QList>
#include <QString>

#include <optional>

class DatabaseConnection;
struct Production;

// How a recipe is made: ahead into stock, or at checkout when its item is sold.
enum class ProductionMode { Stock, OnSale };

namespace ProductionModeX {

// "stock" or "on_sale".
[[nodiscard]] QString storageName(ProductionMode mode);
// Any other stored text reads as no mode.
[[nodiscard]] std::optional<ProductionMode> fromStorage(const QString &stored);

} // namespace ProductionModeX

// One recipe line to be costed: its material, the quantity one produced unit takes and the
// material's current cost (none when the item has none).
struct RecipeLineCost
{
    QString materialItem{};
    qint64 qtyPerUnit = 0;
    std::optional<double> materialCost{};

    bool operator==(const RecipeLineCost &) const = default;
};

// What one material of a run consumes, in whole rupiah.
struct MaterialCosting
{
    QString materialItem{};
    qint64 qty = 0;       // per-unit quantity times the run's quantity
    qint64 unitCost = 0;  // the material's cost rounded, 0 without one
    qint64 totalCost = 0; // qty times unitCost

    bool operator==(const MaterialCosting &) const = default;
};

struct RunCosting
{
    QList<MaterialCosting> materials{};
    qint64 totalCost = 0;
    qint64 unitCost = 0; // totalCost / run quantity, rounded; 0 for a quantity below 1

    bool operator==(const RunCosting &) const = default;
};

// The material rows and costs of a run of `qty` units, lines in recipe order. Rounding is half
// away from zero throughout.
[[nodiscard]] RunCosting costRun(const QList<RecipeLineCost> &lines, qint64 qty);

// Whether every quantity and amount of costRun(lines, qty) fits in 64 bits.
[[nodiscard]] bool costRunFits(const QList<RecipeLineCost> &lines, qint64 qty);

// How a run without a unit cost compares with the item's cost.
enum class AbsentCosts {
    Differ, // the costs compare only when both are present (a sale's void)
    Match,  // a run without a unit cost matches an item without a cost (a batch's void)
};

// Puts back the item cost a voided run set, while no later completed run of the item replaced it
// and the item's cost, rounded, is still the run's unit cost; a hand-set cost stays. Runs that
// did not set the cost or lack the previous cost change nothing.
void restoreRaisedCost(DatabaseConnection &connection, const Production &run, AbsentCosts absent);
// Removes recipes: each is made inactive and deleted, with its components; none is a no-op.
void retireRecipes(DatabaseConnection &connection, const QList<QString> &recipeIds);

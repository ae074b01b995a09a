#pragma once

#include "data/local/tables/production_rules.h"
#include "domain/production/insufficient_production_materials_exception.h"
#include "domain/production/production_rule_exception.h"

#include <QList>
#include <QString>

#include <optional>

// The product name, then " · " and the item name when that adds something.
[[nodiscard]] QString itemDisplayName(const QString &productName, const QString &itemName);

// One sellable item of a product with its recipe, if any.
struct RecipeSummary
{
    QString itemId{};
    QString itemName{};
    std::optional<ProductionMode> mode{}; // none: no recipe
    qint64 componentCount = 0;
    qint64 estimatedCost = 0; // per finished unit, whole rupiah

    bool operator==(const RecipeSummary &) const = default;
};

// A raw material that may go into a recipe.
struct MaterialCandidate
{
    QString itemId{};
    QString productName{};
    QString itemName{};
    qint64 balance = 0;
    qint64 cost = 0;
    std::optional<QString> unitLabel{};

    bool operator==(const MaterialCandidate &) const = default;
};

// One live material line of a recipe as the editor shows it.
struct RecipeComponentView
{
    QString id{};
    QString materialItemId{};
    QString productName{};
    QString itemName{};
    qint64 qty = 0; // per finished unit
    qint64 unitCost = 0;
    qint64 balance = 0;
    std::optional<QString> unitLabel{};

    [[nodiscard]] QString displayName() const;
    bool operator==(const RecipeComponentView &) const = default;
};

// What the recipe editor opens with.
struct RecipeEditorData
{
    std::optional<QString> recipeId{}; // none: the item has no recipe
    std::optional<ProductionMode> mode{};
    bool autoUpdateCost = true;
    QList<RecipeComponentView> components{};

    bool operator==(const RecipeEditorData &) const = default;
};

// One material line as the editor hands it back.
struct RecipeComponentInput
{
    std::optional<QString> id{}; // none: a new line
    QString materialItemId{};
    qint64 qty = 0;

    bool operator==(const RecipeComponentInput &) const = default;
};

// A stock-mode recipe that can be run.
struct ProductionCandidate
{
    QString recipeId{};
    QString itemId{};
    QString productName{};
    QString itemName{};
    qint64 cost = 0; // the item's cost, rounded
    bool autoUpdateCost = false;

    bool operator==(const ProductionCandidate &) const = default;
};

// One batch or on-sale run of the history.
struct ProductionListItem
{
    QString id{};
    QString number{};
    ProductionMode mode = ProductionMode::Stock;
    qint64 qty = 0;
    qint64 totalCost = 0;
    QString status{};
    qint64 createdAt = 0;
    QString productName{};
    QString itemName{};

    [[nodiscard]] QString displayName() const;
    bool operator==(const ProductionListItem &) const = default;
};

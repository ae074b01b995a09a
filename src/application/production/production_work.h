#pragma once

#include "application/production/data/production_models.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class ProviderContainer;

// What the recipe editor opens with: the item's recipe and the materials it may use.
struct RecipeEditorLoad
{
    RecipeEditorData data{};
    QList<MaterialCandidate> candidates{};

    bool operator==(const RecipeEditorLoad &) const = default;
};

// The production work the screens start. Each call runs off the GUI thread and answers on its
// future, which fails with the repository's exception. The screens' notifiers take it, so that
// tests can hand them futures they finish themselves.
struct ProductionWork
{
    // The mirror, then the recipes of the product's sellable items.
    std::function<QFuture<QList<RecipeSummary>>(const QString &productId)> recipesForProduct;
    // The mirror, then the item's recipe and its material candidates.
    std::function<QFuture<RecipeEditorLoad>(const QString &itemId)> editorLoad;
    std::function<QFuture<QList<RecipeComponentView>>(const QString &recipeId)> componentsOfRecipe;
    std::function<QFuture<void>(const QString &itemId, ProductionMode mode, bool autoUpdateCost,
                                const QList<RecipeComponentInput> &components,
                                const std::optional<QString> &recipeId)>
        saveRecipe;
    std::function<QFuture<void>(const QString &itemId)> removeRecipe;
    std::function<QFuture<void>(const ProductionCandidate &candidate, qint64 qty,
                                const std::optional<QString> &note)>
        createBatch;
    std::function<QFuture<bool>(const QString &productionId)> voidBatch;

    // Work on the container's production repository and connection state, both read when a call
    // starts. A call made after the container is gone fails.
    [[nodiscard]] static ProductionWork of(ProviderContainer &container);
};

// "Produksi Stok" or "Produksi Saat Terjual".
[[nodiscard]] QString productionModeLabel(ProductionMode mode);

// The text a production screen shows for a failure: the user's text of our own exceptions
// (a rule's message as it stands), otherwise the error's own text.
[[nodiscard]] QString productionFailureText(const std::exception_ptr &error);

// "Stok bahan tidak cukup. " and one "<name>: tersedia X, perlu Y" line per shortage.
[[nodiscard]] QString materialShortageText(const QList<MaterialShortage> &shortages);

// The text of a refused void: the finished stock left and asked for, from the first shortage
// only; other failures as productionFailureText.
[[nodiscard]] QString voidFailureText(const std::exception_ptr &error);

// Whole-number input as the production screens read it: the trimmed text, 0 when it is not a
// whole number or does not fit in 64 bits.
[[nodiscard]] qint64 productionQuantity(const QString &text);

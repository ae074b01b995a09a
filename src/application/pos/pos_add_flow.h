#pragma once

#include "data/local/tables/catalogue_tables.h"
#include "domain/sale/cart_state.h"
#include "domain/products/product_models.h"

#include <QFuture>
#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

class ProviderContainer;

// A variant product's items with the balances known when its sheet opens (none for an item
// whose balance is unknown).
struct PosVariantChoice
{
    ProductListItem row;
    QList<Item> items;
    QHash<QString, qint64> balances;
};

// What happens when the cashier taps a catalogue product: a single item goes into the cart at
// once, a product with variants opens the variant sheet. Every unit goes through the cart's
// stock check; a refused unit is told through `refused`. Owned by the page: work that finishes
// after the page is gone does nothing.
class PosAddFlow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosAddFlow)

public:
    struct Hooks
    {
        std::function<void(const QString &message)> refused;
        std::function<void(const PosVariantChoice &choice)> openVariants;
        // The catalogue starts a cart with the restaurant's service charge and tax; the retail
        // face leaves the cart's charges as they are.
        bool restaurantDefaults = true;
        // The catalogue prices by the local map of branch prices; the retail face asks the
        // branch price repository itself and hands the price and cost in as overrides.
        bool cachedBranchPrices = true;
    };

    PosAddFlow(ProviderContainer &container, Hooks hooks, QObject *parent = nullptr);

    // Ends once the unit was added or refused, or the sheet was asked for.
    QFuture<void> onTapProduct(const ProductListItem &row);
    // One unit of the item; a refusal is reported with the product's name.
    QFuture<CartAddResult> add(const ProductListItem &row, const Item &item,
                               std::optional<qint64> snapshot,
                               std::optional<qint64> priceOverride = std::nullopt,
                               std::optional<double> costOverride = std::nullopt,
                               std::optional<QString> variant = std::nullopt);
    // One unit of the item at the operational branch's price and cost (the item's own where the
    // branch sets none), asked of the branch prices first. Fails when the price cannot be read.
    QFuture<CartAddResult> addAtBranchPrice(const ProductListItem &row, const Item &item,
                                            std::optional<QString> variant);
    // The add of one choice of a variant sheet: the item's price, the balance of the sheet.
    QFuture<CartAddResult> addVariant(const PosVariantChoice &choice, const Item &item);

private:
    QFuture<CartAddResult> addItemRow(const Item &item, const QString &name,
                                      std::optional<double> costOverride,
                                      std::optional<qint64> priceOverride,
                                      std::optional<qint64> snapshot,
                                      std::optional<QString> variant);
    QFuture<void> readBalances(std::shared_ptr<PosVariantChoice> choice, qsizetype next);

    ProviderContainer &m_container;
    Hooks m_hooks;
};

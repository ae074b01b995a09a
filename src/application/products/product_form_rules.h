#pragma once

#include "data/local/tables/catalogue_tables.h"
#include "domain/products/product_models.h"
#include "application/units/data/unit_repository.h"

#include <QList>
#include <QString>

#include <optional>

inline constexpr const char *productTypeSingle = "Single";
inline constexpr const char *productTypeVariants = "Variasi";
inline constexpr const char *fallbackUnitId = "unit-pcs";

// One item row of the product form as the user sees it: the field texts as typed.
struct ItemDraft
{
    std::optional<QString> id{};
    QString name{};
    QString price{};
    QString cost{};
    QString sku{};
    bool stockEnabled = true;
    ItemRole role = ItemRole::Sellable;

    // The texts a row starts with: price and cost grouped (cost rounded), 0 shown as empty.
    [[nodiscard]] static ItemDraft of(std::optional<QString> id, const QString &name, qint64 price,
                                      double cost, const std::optional<QString> &sku,
                                      bool stockEnabled, ItemRole role);

    bool operator==(const ItemDraft &) const = default;
};

// One unit conversion row as typed; the factor text starts empty below 1.
struct ConversionDraft
{
    std::optional<QString> id{};
    std::optional<QString> unitId{};
    QString factor{};

    [[nodiscard]] static ConversionDraft of(std::optional<QString> id,
                                            std::optional<QString> unitId, qint64 factor);

    bool operator==(const ConversionDraft &) const = default;
};

// Everything the product form edits, as typed.
struct ProductDraft
{
    QString name{};
    std::optional<QString> categoryId{};
    QString type = QString::fromLatin1(productTypeSingle);
    std::optional<QString> image{};
    QString unitId = QString::fromLatin1(fallbackUnitId);
    QList<ConversionDraft> conversions{};
    QList<ItemDraft> items{};

    [[nodiscard]] bool isVariants() const;

    bool operator==(const ProductDraft &) const = default;
};

// What create and update are handed.
struct ProductSaveInput
{
    QString name{};
    QString type{};
    QList<ItemInput> items{};
    QList<ProductUnitInput> units{};

    bool operator==(const ProductSaveInput &) const = default;
};

// The save's checks and input: an error for a snackbar, or the input.
struct ProductSavePlan
{
    std::optional<QString> error{};
    ProductSaveInput input{};
};

// The stored product as the form reads it.
struct StoredProductForm
{
    std::optional<Product> product{};
    QList<Item> items{};
    QList<UnitConversionInput> conversions{};
    bool hasStockHistory = false;
    std::optional<Category> category{};
    QString categoryPickerId{};
};

namespace ProductFormRules {

// The JSON text that tells whether the form holds unsaved edits; key order is fixed.
[[nodiscard]] QString snapshot(const ProductDraft &draft);

// The message under "Harga jual", none when the price reads above 0.
[[nodiscard]] std::optional<QString> priceError(const QString &text);

// The conversion and item rules of the save; loadedName is the product name as loaded.
[[nodiscard]] ProductSavePlan plan(const ProductDraft &draft, const QString &loadedName);

// Gives every item and conversion row without an id a new one, before a create, so that a
// retry sends the same ids.
void giveNewIds(ProductDraft &draft);

// The draft of a stored product: its fields, its conversions and its items (one new row when
// it has none); type "Variasi" with two rows or more.
[[nodiscard]] ProductDraft draftOf(const StoredProductForm &stored);

} // namespace ProductFormRules

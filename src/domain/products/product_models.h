#pragma once

#include <QString>

#include <optional>

// What an item is for: sold, or used up as a raw material.
enum class ItemRole { Sellable, RawMaterial };

// The stored text of a role, and the role of a stored text (anything but "raw_material" sells).
[[nodiscard]] QString itemRoleText(ItemRole role);
[[nodiscard]] ItemRole itemRoleFromText(const QString &text);

// One item of a product as edited; no id for a new item.
struct ItemInput
{
    std::optional<QString> id{};
    QString name{};
    qint64 price = 0;
    double cost = 0;
    std::optional<QString> sku{};
    bool stockEnabled = true;
    ItemRole role = ItemRole::Sellable;

    bool operator==(const ItemInput &) const = default;
};

// One extra unit of a product as edited: factor base units make one of the unit.
struct ProductUnitInput
{
    std::optional<QString> id{};
    QString unitId{};
    qint64 factor = 0;

    bool operator==(const ProductUnitInput &) const = default;
};

// What narrows the product list; also the key of one paged list.
struct ProductFilter
{
    std::optional<QString> categoryId{};
    QString search{};
    bool inStockOnly = false;
    bool sellableOnly = false; // raw materials are neither shown, counted nor representative

    // Keeps category and search, takes inStockOnly when given, and always sells only.
    [[nodiscard]] ProductFilter copyWith(std::optional<bool> inStockOnly = std::nullopt) const;

    bool operator==(const ProductFilter &) const = default;
    // Orders the keys of the list family.
    bool operator<(const ProductFilter &other) const;
};

// One product of the list, shown through its representative item.
struct ProductListItem
{
    QString id{};
    QString name{};
    qint64 price = 0; // what a sale charges: the branch's price where it has one
    // The item's own price where a branch price took its place in `price`; none otherwise.
    std::optional<qint64> ownPrice{};
    bool stockEnabled = true;
    bool soldOut = false;
    std::optional<QString> type{};
    std::optional<QString> categoryName{};
    std::optional<QString> image{};
    ItemRole role = ItemRole::Sellable;
    double cost = 0;
    qint64 variantCount = 0;
    std::optional<qint64> stock{}; // none while stock is unknown or the item is untracked
    // The device's own id of the product when `id` is the cloud's and the device holds it (the
    // id a cart line of it carries); none otherwise.
    std::optional<QString> localId{};

    // The id a cart line of this product carries.
    [[nodiscard]] QString cartProductId() const { return localId.value_or(id); }
    // The item's own price, whatever the branch charges.
    [[nodiscard]] qint64 defaultPrice() const { return ownPrice.value_or(price); }

    [[nodiscard]] bool isVariant() const;
    [[nodiscard]] bool isSingle() const;

    bool operator==(const ProductListItem &) const = default;
};

// The hubs' number of active products: live products with at least one live item.
struct CategoryCounts
{
    qint64 total = 0;

    bool operator==(const CategoryCounts &) const = default;
};

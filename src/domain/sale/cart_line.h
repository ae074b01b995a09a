#pragma once

#include <QString>

#include <optional>

// One sellable item as the till adds it: the price and cost are fixed by the first add.
struct CartItem
{
    QString itemId{};
    QString productId{};
    QString name{}; // the product's name
    std::optional<QString> variant{};
    qint64 price = 0;
    double cost = 0;
    bool stockEnabled = false;

    bool operator==(const CartItem &) const = default;
};

// One line of the cart; its itemId is its key (two lines never share one).
struct CartLine
{
    QString itemId{};
    QString productId{};
    QString name{};
    std::optional<QString> variant{}; // the item's own name when it differs from the product's
    qint64 price = 0;
    double cost = 0;
    qint64 qty = 1; // 1 ... maxQty while the line exists
    bool stockEnabled = false;
    std::optional<QString> note{}; // for the kitchen

    // The most units one line may hold: a typed or scanned quantity above it is refused (a
    // barcode read into a quantity field is longer).
    static constexpr qint64 maxQty = 99'999;

    // A new line of qty units of the item, without a note.
    [[nodiscard]] static CartLine of(const CartItem &item, qint64 qty);
    // clearNote wins over a given note.
    [[nodiscard]] CartLine copyWith(std::optional<qint64> qty,
                                    std::optional<QString> note = std::nullopt,
                                    bool clearNote = false) const;
    // price × qty, held at the end of the 64-bit range instead of wrapping.
    [[nodiscard]] qint64 amount() const;
    // The name, or "name · variant" when the variant is present and not empty.
    [[nodiscard]] QString displayName() const;

    bool operator==(const CartLine &) const = default;
};

#pragma once

#include <QString>

#include <optional>

// One line of a new purchase as the form hands it over; the label is for display only.
struct PurchaseLineInput
{
    QString product{};
    QString item{};
    QString label{};
    qint64 price = 0; // whole rupiah per purchase unit
    qint64 qty = 0;   // purchase units
    QString unit{};
    qint64 conversionFactor = 1; // base units per purchase unit

    bool operator==(const PurchaseLineInput &) const = default;
};

// The purchase list's search and period. Dates apply only when both are set.
struct PurchaseFilter
{
    QString search{};
    std::optional<qint64> from{};
    std::optional<qint64> to{};
    QString periodLabel = QStringLiteral("Semua");

    // Replaces the fields given; it cannot clear a date: a cleared period is a new filter.
    [[nodiscard]] PurchaseFilter copyWith(std::optional<QString> search = std::nullopt,
                                          std::optional<qint64> from = std::nullopt,
                                          std::optional<qint64> to = std::nullopt,
                                          std::optional<QString> periodLabel = std::nullopt) const;

    bool operator==(const PurchaseFilter &) const = default;
    // Orders the keys of the list and summary families.
    bool operator<(const PurchaseFilter &other) const;
};

struct PurchaseListItem
{
    QString id{};
    QString number{};
    QString supplierName{};
    QString status{};
    qint64 total = 0;
    std::optional<qint64> createdAt{};

    bool operator==(const PurchaseListItem &) const = default;
};

// Void purchases count in both figures.
struct PurchaseListSummary
{
    qint64 count = 0;
    qint64 total = 0;

    bool operator==(const PurchaseListSummary &) const = default;
};

struct PurchaseLineDetail
{
    QString name{}; // product name, then " · " and the item name when it has one
    qint64 qty = 0;
    qint64 price = 0;
    qint64 subtotal = 0;
    std::optional<QString> unitName{};
    std::optional<qint64> baseQty{};

    bool operator==(const PurchaseLineDetail &) const = default;
};

// "Product · Item", or the product name alone when the item has no name.
[[nodiscard]] QString purchaseLineName(const QString &productName, const QString &itemName);

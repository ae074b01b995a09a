#pragma once

#include "foundation/utils/app_exception.h"

#include <QString>

#include <optional>

// One stock-tracked item and its balance. itemId is a local id when read locally and a cloud
// id when read from the cloud.
struct ItemBalance
{
    QString itemId{};
    QString itemName{};
    QString productName{};
    qint64 balance = 0;

    // "product · item", or the product alone when the item has no name.
    [[nodiscard]] QString displayName() const;

    bool operator==(const ItemBalance &) const = default;
};

// One movement as the stock lists show it.
struct StockMovementRow
{
    QString type{};
    qint64 qty = 0;
    qint64 stock = 0; // the balance right after the movement
    std::optional<qint64> createdAt{};
    QString name{};
    std::optional<QString> note{};

    bool operator==(const StockMovementRow &) const = default;
};

// Totals over every stock-tracked item for one low-stock threshold.
struct StockSummary
{
    qint64 total = 0;
    qint64 items = 0;
    qint64 low = 0; // balance at or below the threshold

    bool operator==(const StockSummary &) const = default;
};

// A manual removal larger than the balance; nothing was written.
class InsufficientStockException final : public AppException
{
public:
    InsufficientStockException(qint64 available, qint64 requested);

    [[nodiscard]] qint64 available() const { return m_available; }
    [[nodiscard]] qint64 requested() const { return m_requested; }
    // "InsufficientStockException(available: A, requested: R)".
    [[nodiscard]] QString text() const;

private:
    qint64 m_available;
    qint64 m_requested;
};

// "product · item", or the product alone when the item name is empty.
[[nodiscard]] QString stockItemName(const QString &productName, const QString &itemName);

// The status word of a balance: "Habis" at 0 or below, "Menipis" up to 5, "Aman" above.
[[nodiscard]] QString stockStatusText(qint64 balance);

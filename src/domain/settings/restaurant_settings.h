#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The restaurant options of a tenant: what a new cart starts with and how self-orders are paid.
struct RestaurantSettings
{
    bool taxEnabled = false;
    int taxPercentage = 10;
    bool serviceEnabled = false;
    int servicePercentage = 5;
    bool kitchenAutoPrint = false;
    QString selfOrderPaymentMode = QStringLiteral("Cashier"); // "Cashier", "Sandbox" or "Live"
    std::optional<QString> selfOrderReceiptPaymentMethod;     // a payment method's name key

    bool operator==(const RestaurantSettings &) const = default;

    // The seven keys, always read together and in this order.
    [[nodiscard]] static const QStringList &keys();
    // Absent keys (or null values) take their defaults; flags are on only as exactly "1".
    [[nodiscard]] static RestaurantSettings
    fromValues(const QHash<QString, std::optional<QString>> &values);
    // Key and value of each write, in the order of keys(); no method is stored as "".
    [[nodiscard]] QList<QPair<QString, QString>> writes() const;
};

// A typed percentage: a whole number from 0 to 100 once trimmed, else none (empty included).
[[nodiscard]] std::optional<int> parsePercentage(const QString &text);

// The receipt's divider: the stored style, else the older "receipt_separator" flag ("0" gives
// "blank"); any unknown style is "full".
[[nodiscard]] QString receiptSeparatorStyleOf(const std::optional<QString> &style,
                                              const std::optional<QString> &legacySeparator);

#pragma once

#include "data/local/tables/order_tables.h"
#include "domain/checkout/receipt_line.h"

#include <QList>
#include <QString>

#include <optional>

// One stored order as every receipt, ticket and order screen reads it. An unknown order has no
// `order`, no lines, no customer name and no payment label, but still the receipt texts.
struct OrderDetail
{
    std::optional<QString> customerName;
    QList<ReceiptLine> lines;
    std::optional<OrderRow> order;
    std::optional<QString> paymentMethodLabel;
    std::optional<QString> receiptFooter;
    std::optional<QString> receiptHeader;

    bool operator==(const OrderDetail &) const = default;
};

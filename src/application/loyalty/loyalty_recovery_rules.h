#pragma once

#include "data/local/tables/loyalty_tables.h"
#include "data/local/tables/order_tables.h"

#include <QList>

struct CartState;

// What the recovery card offers for one listed request.
enum class LoyaltyRequestAction { None, ViewReceipt, Dismiss };

namespace LoyaltyRecoveryRules {

// Whether the request still needs the cashier: open requests, a sale the server completed
// without a local commit until its receipt is opened, and a refused request until dismissed.
[[nodiscard]] bool isListed(const LoyaltyCheckout &request);
// The action of a listed request's line.
[[nodiscard]] LoyaltyRequestAction actionOf(const LoyaltyCheckout &request);
// Whether the cart is exactly the completed sale: the same customer, total and lines (item,
// quantity, price and note), so that it may be emptied once the sale's receipt is opened.
[[nodiscard]] bool cartIsSale(const CartState &cart, const OrderRow &order,
                              const QList<OrderItem> &items);

} // namespace LoyaltyRecoveryRules

#pragma once

#include "data/local/tables/order_tables.h"
#include "domain/loyalty/loyalty_receipt.h"

// The loyalty fields of a stored order, for its receipt block.
[[nodiscard]] inline LoyaltyReceiptOrder loyaltyReceiptOrder(const OrderRow &order)
{
    return {order.status,         order.loyaltyState,  order.loyaltyReason,
            order.loyaltyAccount, order.loyaltyEarned, order.loyaltyRedeemed};
}

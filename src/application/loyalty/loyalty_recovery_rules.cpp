/*
 * Decides which journal requests the recovery card lists, which action each offers, and whether a
 * cart matches a completed order. isListed and actionOf both work from the stored state text and
 * the localCommitted flag. The functions read their arguments and change nothing.
 */
#include "application/loyalty/loyalty_recovery_rules.h"

#include "data/local/tables/loyalty_rules.h"
#include "domain/sale/cart_state.h"

namespace LoyaltyRecoveryRules {

namespace {

std::optional<LoyaltyCheckoutState> stateOf(const LoyaltyCheckout &request)
{
    return LoyaltyCheckoutStateX::fromStorage(request.state);
}

// An absent text and an empty one count as the same.
QString orEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

} // namespace

bool isListed(const LoyaltyCheckout &request)
{
    // A state that cannot be read is treated as Pending, so the request stays visible instead of
    // vanishing from the card.
    switch (stateOf(request).value_or(LoyaltyCheckoutState::Pending)) {
    case LoyaltyCheckoutState::Superseded:
        return false;
    case LoyaltyCheckoutState::Failed:
        return !request.acknowledged;
    case LoyaltyCheckoutState::Done:
        // A sale already committed locally needs no receipt from here; one that is not stays
        // listed until it is acknowledged.
        return !request.localCommitted && !request.acknowledged;
    case LoyaltyCheckoutState::Pending:
    case LoyaltyCheckoutState::Committed:
        return true;
    }
    return true;
}

LoyaltyRequestAction actionOf(const LoyaltyCheckout &request)
{
    // Tested first, so that a Done request with a local commit offers no receipt.
    if (request.localCommitted)
        return LoyaltyRequestAction::None;
    const std::optional<LoyaltyCheckoutState> state = stateOf(request);
    if (state == LoyaltyCheckoutState::Done)
        return LoyaltyRequestAction::ViewReceipt;
    if (state == LoyaltyCheckoutState::Failed)
        return LoyaltyRequestAction::Dismiss;
    return LoyaltyRequestAction::None;
}

bool cartIsSale(const CartState &cart, const OrderRow &order, const QList<OrderItem> &items)
{
    const std::optional<QString> customer =
        cart.customer ? std::optional<QString>(cart.customer->id) : std::nullopt;
    // Cheap comparisons come first. A cart without a customer does not match an order that names
    // one, and two cart lines against three order items fail here before any line is compared.
    if (customer != order.customer || cart.total() != order.total
        || cart.lines.size() != items.size())
        return false;
    // Each cart line is sought among all the order's items, so the two lists may be in different
    // orders.
    for (const CartLine &line : cart.lines) {
        bool found = false;
        for (const OrderItem &item : items) {
            if (item.item == line.itemId && item.qty == line.qty && item.price == line.price
                && orEmpty(item.note) == orEmpty(line.note)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace LoyaltyRecoveryRules

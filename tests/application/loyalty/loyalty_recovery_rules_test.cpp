/*
 * Pins down the loyalty recovery rules: which checkout requests are still listed, which action a
 * request offers, and when a cart may be treated as the sale made from it. The first test walks a
 * table that crosses request states with localCommitted and acknowledged. The second derives an
 * order and its items from a cart, shows that they match, and then changes one aspect at a time so
 * that a mismatch has a single cause.
 */
#include "application/loyalty/loyalty_recovery_rules.h"

#include "domain/sale/cart_state.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The ids and the action stay fixed, so a difference between two rows can come from the state and
// the two flags alone.
LoyaltyCheckout request(const char *state, bool localCommitted, bool acknowledged)
{
    LoyaltyCheckout row;
    row.id = QStringLiteral("r-1");
    row.subscription = QStringLiteral("t-1");
    row.orderId = QStringLiteral("r-1");
    row.action = QStringLiteral("complete");
    row.state = QString::fromLatin1(state);
    row.localCommitted = localCommitted;
    row.acknowledged = acknowledged;
    return row;
}

// Without a note the field is nullopt, which is not the same value as an empty string; the walk-in
// case below relies on that difference.
CartLine line(const char *item, qint64 qty, qint64 price, std::optional<QString> note = {})
{
    CartLine l;
    l.itemId = QString::fromLatin1(item);
    l.qty = qty;
    l.price = price;
    l.note = std::move(note);
    return l;
}

// Copies item, qty, price and note, so the result matches its cart line by construction. The id
// comes from the item id and is unique as long as no item appears twice.
OrderItem orderItem(const CartLine &from)
{
    OrderItem item;
    item.id = QStringLiteral("oi-") + from.itemId;
    item.orders = QStringLiteral("o-1");
    item.item = from.itemId;
    item.qty = from.qty;
    item.price = from.price;
    item.note = from.note;
    return item;
}

} // namespace

TEST(LoyaltyRecoveryRulesTest, ListsWhatStillNeedsTheCashierAndOffersItsAction)
{
    using A = LoyaltyRequestAction;
    // Once acknowledged, failed and done leave the list. localCommitted also takes done off it,
    // but not failed. The action does not follow the listing: an acknowledged failed request is
    // hidden yet still maps to Dismiss, because localCommitted is false.
    const struct
    {
        const char *state;
        bool localCommitted;
        bool acknowledged;
        bool listed;
        A action;
    } cases[] = {
        {"pending", false, false, true, A::None},     {"pending", true, true, true, A::None},
        {"committed", false, true, true, A::None},    {"committed", true, false, true, A::None},
        {"superseded", false, false, false, A::None}, {"superseded", true, false, false, A::None},
        {"failed", false, false, true, A::Dismiss},   {"failed", true, false, true, A::None},
        {"failed", false, true, false, A::Dismiss},   {"failed", true, true, false, A::None},
        {"done", false, false, true, A::ViewReceipt}, {"done", false, true, false, A::ViewReceipt},
        {"done", true, false, false, A::None},        {"done", true, true, false, A::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " committed=" << c.localCommitted
                                        << " acknowledged=" << c.acknowledged);
        const LoyaltyCheckout row = request(c.state, c.localCommitted, c.acknowledged);
        EXPECT_EQ(LoyaltyRecoveryRules::isListed(row), c.listed);
        EXPECT_EQ(LoyaltyRecoveryRules::actionOf(row), c.action);
    }
}

TEST(LoyaltyRecoveryRulesTest, EmptiesOnlyACartThatIsExactlyTheSale)
{
    CartState sold;
    sold.customer = CartCustomer{QStringLiteral("c-1"), QStringLiteral("Budi"), std::nullopt};
    sold.lines = {line("kopi", 2, 18000), line("roti", 1, 9000, QStringLiteral("hangat"))};
    OrderRow order;
    order.id = QStringLiteral("o-1");
    order.customer = QStringLiteral("c-1");
    order.total = sold.total();
    QList<OrderItem> items;
    for (const CartLine &l : sold.lines)
        items << orderItem(l);
    // Lines match in any order.
    std::reverse(items.begin(), items.end());
    EXPECT_TRUE(LoyaltyRecoveryRules::cartIsSale(sold, order, items));

    // Works on a fresh copy of the sold cart, so edits never pile up from one case to the next.
    const auto changed = [&](auto edit) {
        CartState cart = sold;
        edit(cart);
        return LoyaltyRecoveryRules::cartIsSale(cart, order, items);
    };
    EXPECT_FALSE(changed([](CartState &c) { c.lines[0].qty = 3; }));
    EXPECT_FALSE(changed([](CartState &c) { c.lines[0].price = 17000; }));
    EXPECT_FALSE(changed([](CartState &c) { c.lines[1].note = QStringLiteral("dingin"); }));
    // A line priced 0 adds nothing to the price sum, so comparing totals would not be enough to
    // notice it.
    EXPECT_FALSE(changed([](CartState &c) { c.lines << line("teh", 1, 0); }));
    EXPECT_FALSE(changed([](CartState &c) { c.customer.reset(); }));
    EXPECT_FALSE(changed([](CartState &c) {
        c.discountType = AdjustType::Amount;
        c.discountValue = 1000;
    }));

    // No customer on either side, and an empty note against none, still match.
    CartState walkIn = sold;
    walkIn.customer.reset();
    walkIn.lines[1].note = QString();
    OrderRow anonymous = order;
    anonymous.customer.reset();
    QList<OrderItem> plain = items;
    // The list was reversed above, so index 0 is the roti item and pairs with walkIn.lines[1].
    plain[0].note.reset();
    EXPECT_TRUE(LoyaltyRecoveryRules::cartIsSale(walkIn, anonymous, plain));
    EXPECT_FALSE(LoyaltyRecoveryRules::cartIsSale(CartState(), anonymous, plain));
}

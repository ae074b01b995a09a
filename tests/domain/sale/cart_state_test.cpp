/*
 * Pins the money rules of a sales cart and the rules for changing one. Amounts are derived on
 * demand from lines, adjustments, loyalty points and charges, in that order: discount, extra cost
 * and points form the base, service is added to it, and tax is taken on both. Changes go through
 * copyWith or checkedAgainst, which return a new cart and decide whether redeemed points survive.
 * The tests compare whole values where they can, so a field that is forgotten in a copy or left
 * behind in a reset makes them fail.
 */
#include "domain/sale/cart_state.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

CartLine line(const char *item, qint64 price, qint64 qty, bool tracked = false)
{
    return CartLine{.itemId = QString::fromLatin1(item),
                    .productId = QStringLiteral("p-") + QString::fromLatin1(item),
                    .name = QString::fromLatin1(item),
                    .price = price,
                    .qty = qty,
                    .stockEnabled = tracked};
}

// One point is worth 100 by default, so points(20) takes 2000 off. Only the redeemed count and the
// point value vary; two selections built with equal arguments compare equal.
LoyaltySelection points(qint64 redeemed, qint64 value = 100)
{
    return LoyaltySelection{.accountId = QStringLiteral("acc-1"),
                            .programId = QStringLiteral("prog-1"),
                            .programVersion = 3,
                            .earnEvery = 10000,
                            .redeemValue = value,
                            .minimumRedeem = 10,
                            .maximumPercent = 50,
                            .balance = 500,
                            .redeemPoints = redeemed};
}

CartCustomer customer(const char *id)
{
    return CartCustomer{.id = QString::fromLatin1(id), .name = QStringLiteral("Sari")};
}

// Holds the derived amounts of one cart, so that a case can state them in one row and a failure
// covers the whole chain.
struct Amounts
{
    qint64 subtotal, discount, additional, base, service, tax, total;
    // The defaulted comparison covers each field, including one added later.
    bool operator==(const Amounts &) const = default;
};

Amounts amountsOf(const CartState &cart)
{
    // Initialised by position, so this order has to match the field order of Amounts; all fields
    // are qint64, and a swap would still compile.
    return {cart.subtotal(),
            cart.discountAmount(),
            cart.additionalAmount(),
            cart.restaurantChargeBase(),
            cart.serviceChargeAmount(),
            cart.taxAmount(),
            cart.total()};
}

} // namespace

TEST(CartStateTest, AmountsFollowFromLinesAdjustmentsAndCharges)
{
    // The second case in full: 2 x 12500 + 7750 = 32750, minus 3275, plus 2000 gives the base
    // 31475. Service is 5% of that, 1574 after rounding; tax is 10% of 33049, 3305 after rounding;
    // the total is 36354. Each amount is rounded before the next step uses it, so the printed
    // parts add up to the total.
    const struct
    {
        const char *name;
        CartState cart;
        Amounts expected;
    } cases[] = {
        {"empty cart", CartState{}, {0, 0, 0, 0, 0, 0, 0}},
        // 1,573.75 service and 3,304.9 tax round to the nearest rupiah.
        {"every adjustment",
         CartState{.lines = {line("kopi", 12500, 2), line("roti", 7750, 1)},
                   .discountType = AdjustType::Percentage,
                   .discountValue = 10,
                   .additionalType = AdjustType::Amount,
                   .additionalValue = 2000,
                   .taxPercentage = 10,
                   .serviceChargePercentage = 5},
         {32750, 3275, 2000, 31475, 1574, 3305, 36354}},
        {"half rupiah discount rounds away from zero",
         CartState{.lines = {line("a", 15005, 1)},
                   .discountType = AdjustType::Percentage,
                   .discountValue = 10},
         {15005, 1501, 0, 13504, 0, 0, 13504}},
        {"service then tax on base plus service",
         CartState{
             .lines = {line("a", 100000, 1)}, .taxPercentage = 10, .serviceChargePercentage = 5},
         {100000, 0, 0, 100000, 5000, 10500, 115500}},
        {"discount above the subtotal floors the base at 0",
         CartState{.lines = {line("a", 20000, 1)},
                   .discountType = AdjustType::Amount,
                   .discountValue = 50000,
                   .additionalType = AdjustType::Amount,
                   .additionalValue = 10000,
                   .taxPercentage = 10,
                   .serviceChargePercentage = 5},
         {20000, 50000, 10000, 0, 0, 0, 0}},
        {"redeemed points come off the base",
         CartState{.loyalty = points(20), .lines = {line("a", 50000, 1)}},
         {50000, 0, 0, 48000, 0, 0, 48000}},
        {"half rupiah tax",
         CartState{.lines = {line("a", 10005, 1)}, .taxPercentage = 10},
         {10005, 0, 0, 10005, 0, 1001, 11006}},
        {"percentage extra cost is taken on the subtotal",
         CartState{.loyalty = points(100),
                   .lines = {line("a", 30000, 1)},
                   .additionalType = AdjustType::Percentage,
                   .additionalValue = 5},
         {30000, 0, 1500, 21500, 0, 0, 21500}},
    };
    // In the case with the large discount, discountAmount still reports the full 50000; only the
    // base is floored, because 20000 - 50000 + 10000 is negative. Points are taken off the base
    // too: 30000 + 1500 - 100 x 100 gives 21500.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(amountsOf(c.cart), c.expected);
    }
}

TEST(CartStateTest, EmptyCartIsTakeawayWithNothingApplied)
{
    // A default cart is also what the clearing tests below compare with, so its defaults matter
    // beyond this test.
    const CartState cart;
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_EQ(cart.itemCount(), 0);
    EXPECT_EQ(cart.orderType, OrderType::Takeaway);
    EXPECT_FALSE(cart.restaurantDefaultsApplied);

    const CartState two{.lines = {line("kopi", 12500, 2), line("roti", 7750, 3)}};
    EXPECT_FALSE(two.isEmpty());
    EXPECT_EQ(two.itemCount(), 5); // units, not lines
}

TEST(CartStateTest, CopyWithDecidesTheLoyaltySelectionInOrder)
{
    // No discount, extra cost or tax is set here, so the clear flags below reset the points
    // although they change no amount.
    const CartState cart{.loyalty = points(20),
                         .lines = {line("a", 50000, 1)},
                         .customer = customer("c1"),
                         .diningTableId = QStringLiteral("t1")};
    const std::optional<LoyaltySelection> kept = points(20);
    // A reset keeps the customer's account and program and sets the redeemed points to 0; it does
    // not drop the selection.
    const std::optional<LoyaltySelection> reset = points(0);
    // The rules apply in this order. Clearing loyalty or the customer, or giving another customer,
    // drops the selection, even one given in the same change. Otherwise a given selection is taken
    // as it is. Otherwise a change to lines, amounts, order type or table id sets the points to 0.
    // What remains keeps them.
    const struct
    {
        const char *name;
        // A field counts as changed when it is given, not when its value differs: passing the same
        // lines again resets the points, and an empty list is a given list.
        CartChange change;
        std::optional<LoyaltySelection> expected;
    } cases[] = {
        {"new lines reset the points", {.lines = QList<CartLine>{line("b", 1000, 1)}}, reset},
        {"a line note is a change of lines", {.lines = QList<CartLine>{cart.lines[0]}}, reset},
        {"discount value", {.discountValue = 5}, reset},
        {"discount type", {.discountType = AdjustType::Amount}, reset},
        {"extra cost", {.additionalValue = 1000}, reset},
        {"tax", {.taxPercentage = 10}, reset},
        {"service", {.serviceChargePercentage = 5}, reset},
        {"order type", {.orderType = OrderType::Delivery}, reset},
        {"table id", {.diningTableId = QStringLiteral("t2")}, reset},
        {"clear discount", {.clearDiscount = true}, reset},
        {"clear extra cost", {.clearAdditional = true}, reset},
        {"clear table", {.clearDiningTable = true}, reset},
        {"table name alone keeps the points", {.diningTableName = QStringLiteral("Meja 2")}, kept},
        {"same customer keeps the points", {.customer = customer("c1")}, kept},
        {"defaults flag keeps the points", {.restaurantDefaultsApplied = true}, kept},
        {"clear resumed keeps the points", {.clearResumed = true}, kept},
        {"given selection wins over an amount change",
         {.loyalty = points(7), .lines = QList<CartLine>{}},
         points(7)},
        {"another customer drops a selection given with it",
         {.loyalty = points(7), .customer = customer("c2")},
         std::nullopt},
        {"clear loyalty", {.loyalty = points(7), .clearLoyalty = true}, std::nullopt},
        {"clear customer", {.clearCustomer = true}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // copyWith leaves its cart untouched, so the cases share one cart and do not depend on
        // their order.
        EXPECT_EQ(cart.copyWith(c.change).loyalty, c.expected);
    }

    // Without a customer any given customer is another one.
    const CartState walkIn{.loyalty = points(20)};
    EXPECT_FALSE(walkIn.copyWith({.loyalty = points(5), .customer = customer("c1")}).loyalty);
    // None stays none on a change of amounts.
    EXPECT_FALSE(CartState{}.copyWith({.taxPercentage = 10}).loyalty);
}

TEST(CartStateTest, ClearFlagsWinOverValuesGivenWithThem)
{
    const CartState cart{.customer = customer("c1"),
                         .discountType = AdjustType::Percentage,
                         .discountValue = 10,
                         .additionalType = AdjustType::Amount,
                         .additionalValue = 2000,
                         .resumedOrderId = QStringLiteral("o1"),
                         .resumedOrderNumber = QStringLiteral("SO-250617001"),
                         .diningTableId = QStringLiteral("t1"),
                         .diningTableName = QStringLiteral("Meja 1")};

    // Each clear flag comes with a new value for something it clears, so applying the values after
    // the flags would leave one of them behind.
    const CartState cleared = cart.copyWith({.customer = customer("c2"),
                                             .discountValue = 5,
                                             .additionalType = AdjustType::Percentage,
                                             .diningTableId = QStringLiteral("t2"),
                                             .diningTableName = QStringLiteral("Meja 2"),
                                             .clearDiscount = true,
                                             .clearAdditional = true,
                                             .clearCustomer = true,
                                             .clearResumed = true,
                                             .clearDiningTable = true});
    // Comparing with a default cart also proves that the adjustment types return to their
    // defaults, not just the values.
    EXPECT_EQ(cleared, CartState{});

    // Fields not given are copied.
    const CartState renamed = cart.copyWith({.diningTableName = QStringLiteral("Teras")});
    EXPECT_EQ(renamed.diningTableId, QStringLiteral("t1"));
    EXPECT_EQ(renamed.resumedOrderId, QStringLiteral("o1"));
    EXPECT_EQ(renamed.discountValue, 10);
}

TEST(CartStateTest, LineCopyAndDisplayName)
{
    CartLine kopi = line("kopi", 12500, 1);
    kopi.note = QStringLiteral("tanpa gula");
    // Arguments that are not given keep the line's own values, so a change of quantity does not
    // lose the note.
    EXPECT_EQ(kopi.copyWith(3).note, QStringLiteral("tanpa gula"));
    EXPECT_EQ(kopi.copyWith(3).qty, 3);
    EXPECT_EQ(kopi.copyWith(std::nullopt, QStringLiteral("panas")).note, QStringLiteral("panas"));
    // An absent note means "keep", so removing one needs the third argument, which wins over a
    // note given with it.
    EXPECT_FALSE(kopi.copyWith(std::nullopt, QStringLiteral("panas"), true).note);

    EXPECT_EQ(kopi.displayName(), QStringLiteral("kopi"));
    // A variant that is set but holds an empty string must not leave a dangling separator.
    kopi.variant = QString();
    EXPECT_EQ(kopi.displayName(), QStringLiteral("kopi"));
    kopi.variant = QStringLiteral("Besar");
    EXPECT_EQ(kopi.displayName(), QStringLiteral("kopi · Besar"));
}

TEST(CartStateTest, StockCheckCutsAndDropsTrackedLinesWithAKnownBalance)
{
    // Each line takes a different path: a is cut from 5 to 3, b has a balance of 0 and is dropped,
    // c is untracked, and d is missing from the balances.
    const CartState cart{.loyalty = points(20),
                         .lines = {line("a", 1000, 5, true), line("b", 1000, 2, true),
                                   line("c", 1000, 1), line("d", 1000, 4, true)},
                         .resumedOrderId = QStringLiteral("o1")};
    // d has no known balance; c tracks no stock, so its balance is not used.
    const CartStockCheck checked = cart.checkedAgainst(
        {{QStringLiteral("a"), 3}, {QStringLiteral("b"), 0}, {QStringLiteral("c"), 0}});
    // Cut and dropped lines are counted apart: a is the one adjusted line and b the one removed.
    EXPECT_EQ(checked.result, (CartLoadResult{.adjusted = 1, .removed = 1}));
    // Stops here on a wrong size, because the lines are indexed below.
    ASSERT_EQ(checked.state.lines.size(), 3);
    EXPECT_EQ(checked.state.lines[0].qty, 3);
    EXPECT_EQ(checked.state.lines[1].itemId, QStringLiteral("c"));
    EXPECT_EQ(checked.state.lines[2].qty, 4);
    // The lines changed, so the redeemed points fall to 0 as they do in copyWith, while the
    // resumed order stays because lines remain.
    EXPECT_EQ(checked.state.loyalty, points(0));
    EXPECT_EQ(checked.state.resumedOrderId, QStringLiteral("o1"));

    // Nothing to cut: the same cart, redeemed points included.
    const CartStockCheck same = cart.checkedAgainst({{QStringLiteral("a"), 5}});
    EXPECT_EQ(same.state, cart);
    EXPECT_EQ(same.result, CartLoadResult{});

    // Every line dropped: the resumed order goes too.
    const CartState one{.lines = {line("a", 1000, 1, true)},
                        .resumedOrderId = QStringLiteral("o1"),
                        .resumedOrderNumber = QStringLiteral("SO-250617001")};
    // A negative balance drops the line just as 0 does; it must not become a negative quantity.
    const CartStockCheck none = one.checkedAgainst({{QStringLiteral("a"), -2}});
    EXPECT_TRUE(none.state.isEmpty());
    EXPECT_FALSE(none.state.resumedOrderId);
    EXPECT_FALSE(none.state.resumedOrderNumber);
}

TEST(CartStateTest, AmountsTooLargeToStoreStayLargeAndAreFlagged)
{
    // Times 1,100,000 this is about 9.89e18, above the 64-bit limit of about 9.22e18.
    constexpr qint64 price = 8'991'234'567'890;
    constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
    // Amounts that do not fit stop at the largest 64-bit value instead of wrapping. The range flag
    // is stricter than that: the price times the largest line quantity is about 9e17, which fits
    // in 64 bits and is still reported as out of range.
    const struct
    {
        const char *name;
        CartState cart;
        qint64 subtotal;
        qint64 total;
        bool inRange;
    } cases[] = {
        // 1,100,000 × price passes the 64-bit range: it must not wrap to a negative subtotal
        // and a total of 0.
        {"past the 64-bit range", CartState{.lines = {line("a", price, 1'100'000)}}, int64Max,
         int64Max, false},
        {"the largest line quantity", CartState{.lines = {line("a", price, CartLine::maxQty)}},
         price * CartLine::maxQty, price * CartLine::maxQty, false},
        {"two lines summing past the range",
         CartState{.lines = {line("a", int64Max / 2 + 1, 1), line("b", int64Max / 2 + 1, 1)}},
         int64Max, int64Max, false},
        {"tax pushes the total past the range",
         CartState{.lines = {line("a", int64Max / 2, 1)}, .taxPercentage = 100}, int64Max / 2,
         int64Max, false},
        {"an ordinary sale at the largest quantity",
         CartState{.lines = {line("a", 15000, CartLine::maxQty)}, .taxPercentage = 10},
         1'499'985'000, 1'649'983'500, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.cart.subtotal(), c.subtotal);
        EXPECT_EQ(c.cart.total(), c.total);
        // A wrapped sum would show up as a negative base, or as 0 once floored, which the exact
        // subtotal and total above rule out.
        EXPECT_GE(c.cart.restaurantChargeBase(), 0);
        EXPECT_EQ(c.cart.amountsInRange(), c.inRange);
    }
}

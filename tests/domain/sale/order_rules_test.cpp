/*
 * Pins how an order is classified and how its money is worked out. Stored order types are matched
 * loosely, and the presence of a table decides when the text is not recognised. The money tests
 * fix where rounding happens, because an amount rounded at one step feeds the next and moving the
 * rounding would change totals by a unit.
 */
#include "domain/sale/order_rules.h"

#include <gtest/gtest.h>

TEST(OrderRulesTest, OrderTypeReadsBackIgnoringCaseAndBlanks)
{
    // A recognised name wins over the table, so takeaway stays takeaway even with one. Unknown,
    // missing and empty values become dine-in with a table and takeaway without.
    const struct
    {
        const char *name;
        std::optional<QString> stored;
        bool hasTable;
        OrderType expected;
    } cases[] = {
        {"stored dine-in", QStringLiteral("DineIn"), false, OrderType::DineIn},
        {"spaced capitals", QStringLiteral("  Dine In "), false, OrderType::DineIn},
        {"delivery", QStringLiteral("DELIVERY"), true, OrderType::Delivery},
        {"takeaway with table", QStringLiteral("takeaway"), true, OrderType::Takeaway},
        {"unknown with table", QStringLiteral("Bungkus"), true, OrderType::DineIn},
        {"unknown without table", QStringLiteral("Bungkus"), false, OrderType::Takeaway},
        {"missing with table", std::nullopt, true, OrderType::DineIn},
        {"empty without table", QString(), false, OrderType::Takeaway},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrderTypeX::fromStorage(c.stored, c.hasTable), c.expected);
    }
    // What is written to storage must read back as the same type.
    for (const OrderType type : {OrderType::DineIn, OrderType::Takeaway, OrderType::Delivery})
        EXPECT_EQ(OrderTypeX::fromStorage(OrderTypeX::storageName(type)), type);
    EXPECT_EQ(OrderTypeX::storageName(OrderType::DineIn), QStringLiteral("DineIn"));
}

TEST(OrderRulesTest, MoneyRuleRoundsHalvesAwayFromZero)
{
    // 10 percent of 25005 is 2500.5, and the half goes up to 2501. A fixed amount passes through,
    // and without a type there is no adjustment.
    EXPECT_EQ(adjustmentAmount(QStringLiteral("percentage"), 10, 25005), 2501);
    EXPECT_EQ(adjustmentAmount(QStringLiteral("amount"), 5000, 25005), 5000);
    EXPECT_EQ(adjustmentAmount(std::nullopt, 10, 25005), 0);

    // Expected values are the base, service charge, tax and total. Tax is taken after service: 10
    // percent of 100000 + 5000 is 10500. The additional cost joins before the floor at 0: 20000 -
    // 50000 + 10000 is negative, so the whole order comes to 0.
    const struct
    {
        const char *name;
        OrderChargeInput input;
        OrderCharges expected;
    } cases[] = {
        {"service and tax",
         {.subtotal = 100000, .serviceChargePercentage = 5, .taxPercentage = 10},
         {100000, 5000, 10500, 115500}},
        {"discount above subtotal",
         {.subtotal = 20000,
          .discountAmount = 50000,
          .additionalCostAmount = 10000,
          .serviceChargePercentage = 5,
          .taxPercentage = 10},
         {0, 0, 0, 0}},
        {"redemption", {.subtotal = 50000, .redemption = 2000}, {48000, 0, 0, 48000}},
        {"half rupiah tax", {.subtotal = 1005, .taxPercentage = 10}, {1005, 0, 101, 1106}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orderCharges(c.input), c.expected);
    }
}

TEST(OrderRulesTest, LineCostsAreRoundedBeforeMultiplying)
{
    // 7499.5 becomes 7500 before it is multiplied by 3, giving 22500; rounding afterwards would
    // give 22499.
    EXPECT_EQ(orderLineAmounts(7499.5, 12000, 3), (OrderLineAmounts{7500, 22500, 36000}));
    EXPECT_EQ(orderLineAmounts(onSaleUnitCost(5001, 2), 9000, 2),
              (OrderLineAmounts{2501, 5002, 18000}));
    // A quantity of 0 must give a cost of 0 and not a division by zero.
    EXPECT_EQ(onSaleUnitCost(5001, 0), 0.0);
}

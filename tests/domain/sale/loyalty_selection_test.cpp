/*
 * Pins the arithmetic of redeeming and earning loyalty points on a cart. A selection is built
 * either from programme and account JSON or directly from numbers, then asked for the most points
 * it may redeem and the points the cart would earn. Redeeming is applied by making a changed copy,
 * and the earning estimate then works on what is left to pay. The remaining tests cover values at
 * the ends of the 64-bit range, acceptance of a chosen number of points, carrying a choice over to
 * a fresh selection, and refusal of malformed rows.
 */
#include "domain/sale/loyalty_selection.h"

#include "foundation/utils/json.h"

#include "domain/sale/loyalty_record.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The ends of the qint64 range, used to drive differences and products past what 64 bits can hold.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

LoyaltySelection rules(qint64 earnEvery, qint64 redeemValue, qint64 minimumRedeem,
                       qint64 maximumPercent, qint64 balance, qint64 redeemPoints = 0)
{
    // The fields are filled by position, so the order here must match their declaration: most are
    // qint64 and a swap would still compile. The bare 1 is the programme version.
    return {QStringLiteral("acc-1"), QStringLiteral("prog-1"), 1,       earnEvery,   redeemValue,
            minimumRedeem,           maximumPercent,           balance, redeemPoints};
}

// Together with account() this gives the worked example: one point per 20000 spent, 200 off per
// point, at least 100 points, at most 40 percent of the cart. Tests that need a variation change
// their own copy.
Json program()
{
    return Json::parse(R"({"id":"prog-1","subscription":"t-1","version":3,"enabled":true,
        "earn_every":20000,"redeem_value":200,"minimum_redeem":100,"maximum_percent":40})");
}

Json account()
{
    return Json::parse(R"({"id":"acc-1","subscription":"t-1","customer":"c-1",
        "status":"active","balance":500})");
}

} // namespace

TEST(LoyaltySelectionTest, WorkedExampleRedeemsThenEarnsOnTheRest)
{
    const LoyaltySelection selection = LoyaltySelection::fromRows(program(), account());
    // The base is 150000 - 10000 = 140000. 40 percent of it is 56000, which at 200 a point buys
    // 280 points, within the balance of 500.
    EXPECT_EQ(selection.maximum(150000, 10000), 280);
    // 140000 / 20000 = 7 points when nothing is redeemed.
    EXPECT_EQ(selection.estimate(150000, 10000), 7);
    const LoyaltySelection redeemed = selection.withRedemption(280);
    EXPECT_EQ(redeemed.redemptionAmount(), 56000);
    // The redemption comes off before earning: 140000 - 56000 = 84000, and 84000 / 20000 = 4.2 is
    // cut to 4.
    EXPECT_EQ(redeemed.estimate(150000, 10000), 4);
}

TEST(LoyaltySelectionTest, MaximumAndEstimateAtTheEdges)
{
    // The maximum is the smaller of the balance and the points the percentage allows, and it drops
    // to 0 when that falls short of the minimum. The estimate ignores balance and minimum, so a
    // cart of 1000000 still earns 1000 points while nothing can be redeemed. In the last row 400
    // points are worth 40000, more than the 30000 cart, so the estimate stops at 0 instead of
    // going negative.
    const struct
    {
        const char *name;
        LoyaltySelection selection;
        qint64 subtotal;
        qint64 discount;
        qint64 maximum;
        qint64 estimate;
    } cases[] = {
        {"empty cart", rules(1000, 100, 1, 100, 500), 0, 0, 0, 0},
        {"discount covers the subtotal", rules(1000, 100, 1, 100, 500), 5000, 9000, 0, 0},
        // Capped at 2147483647 first: 2147483647 * 50 / 100 / 1 = 1073741823.
        {"base above 2^31 - 1 is capped", rules(1, 1, 1, 50, kMax), 5000000000, 0, 1073741823,
         2147483647},
        {"balance below the minimum", rules(1000, 1, 100, 100, 50), 1000000, 0, 0, 1000},
        // 9900 * 100 / 100 / 100 = 99 points, one short of the minimum.
        {"byPercent below the minimum", rules(1000, 100, 100, 100, 500), 9900, 0, 0, 9},
        // byPercent 600, balance 250.
        {"balance limits", rules(1000, 100, 100, 100, 250), 60000, 0, 250, 60},
        {"redemption larger than the base", rules(1000, 100, 1, 100, 500, 400), 30000, 0, 300, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.selection.maximum(c.subtotal, c.discount), c.maximum);
        EXPECT_EQ(c.selection.estimate(c.subtotal, c.discount), c.estimate);
    }
}

TEST(LoyaltySelectionTest, WithRedemptionZeroKeepsEverythingButTheDiscount)
{
    const LoyaltySelection redeemed = rules(1000, 100, 1, 100, 500, 40);
    const LoyaltySelection cleared = redeemed.withRedemption(0);
    // Whole-object equality shows that the rules, balance and identifiers survive; the redeemed
    // points go back to 0.
    EXPECT_EQ(cleared, rules(1000, 100, 1, 100, 500, 0));
    EXPECT_EQ(cleared.redemptionAmount(), 0);
}

TEST(LoyaltySelectionTest, ExtremeValuesNeitherCrashNorOverflow)
{
    // Divisors of 0 or less switch both results off, which also avoids a division by zero. A
    // negative percentage or balance blocks redeeming but leaves earning alone: 100000 / 1000 is
    // still 100. Subtracting kMin from kMax would overflow, so that base must end at the
    // 2147483647 cap, and 1 percent of it is 21474836.
    const struct
    {
        const char *name;
        LoyaltySelection selection;
        qint64 subtotal;
        qint64 discount;
        qint64 maximum;
        qint64 estimate;
    } cases[] = {
        {"earn_every 0 counts as off", rules(0, 100, 1, 100, 500), 100000, 0, 0, 0},
        {"redeem_value 0 counts as off", rules(1000, 0, 1, 100, 500), 100000, 0, 0, 0},
        {"negative divisors count as off", rules(-5, -1, 1, 100, 500), 100000, 0, 0, 0},
        {"huge percentage saturates", rules(1000, 1, 1, kMax, 300), 100000, 0, 300, 100},
        {"negative percentage allows nothing", rules(1000, 1, 0, -40, 300), 100000, 0, 0, 100},
        {"negative balance allows nothing", rules(1000, 1, -10, 40, -5), 100000, 0, 0, 100},
        {"subtotal minus a huge negative discount", rules(1, 1, 1, 1, kMax), kMax, kMin, 21474836,
         2147483647},
        {"subtotal at the bottom of the range", rules(1, 1, 1, 1, kMax), kMin, kMax, 0, 0},
        {"redeemed points times value overflow", rules(1, kMax, 1, 100, 10, kMax), 100000, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.selection.maximum(c.subtotal, c.discount), c.maximum);
        EXPECT_EQ(c.selection.estimate(c.subtotal, c.discount), c.estimate);
    }
    // The product saturates at the end of the range that matches its sign instead of wrapping:
    // kMax points give kMax and kMin points give kMin.
    EXPECT_EQ(rules(1, kMax, 1, 100, 10, kMax).redemptionAmount(), kMax);
    EXPECT_EQ(rules(1, kMax, 1, 100, 10, kMin).redemptionAmount(), kMin);
    // One unusable divisor is enough: earn_every is 0 here while redeem_value is a valid 100.
    EXPECT_FALSE(rules(0, 100, 1, 100, 500).isUsable());
}

TEST(LoyaltySelectionTest, AcceptsOnlyPointsWithinTheRules)
{
    // maximum 280 on this cart (the worked example).
    const LoyaltySelection selection = LoyaltySelection::fromRows(program(), account());
    // Both ends are inclusive: 100 is the programme minimum and 280 the maximum for this cart, so
    // 99 and 281 fail.
    const struct
    {
        qint64 points;
        bool accepted;
    } cases[] = {{0, false}, {-1, false}, {99, false}, {100, true}, {280, true}, {281, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(selection.accepts(c.points, 150000, 10000), c.accepted);
    }
    // A minimum of 0 still needs at least one point.
    EXPECT_FALSE(rules(1000, 100, 0, 100, 500).accepts(0, 100000, 0));
}

TEST(LoyaltySelectionTest, RedemptionCarriesOverOnlyWithTheSameRulesAndStillAccepted)
{
    // The fresh selection has no redemption yet; the previous one asks for 200 points under
    // identical rules. The three copies below each change one identifying field, so a lost
    // redemption can be traced to that field.
    const LoyaltySelection fresh = LoyaltySelection::fromRows(program(), account());
    const LoyaltySelection previous = fresh.withRedemption(200);
    LoyaltySelection otherAccount = previous;
    otherAccount.accountId = QStringLiteral("acc-2");
    LoyaltySelection otherProgram = previous;
    otherProgram.programId = QStringLiteral("prog-2");
    LoyaltySelection otherVersion = previous;
    otherVersion.programVersion = 4;
    const struct
    {
        const char *name;
        std::optional<LoyaltySelection> previous;
        qint64 subtotal;
        // Points expected after the carry-over; 0 means the earlier choice was dropped and not
        // reduced to fit. The smaller cart allows 75000 * 40 / 100 / 200 = 150 points, yet 200
        // becomes 0 and not 150.
        qint64 kept;
    } cases[] = {
        {"same rules", previous, 150000, 200},
        {"no previous selection", std::nullopt, 150000, 0},
        {"another account", otherAccount, 150000, 0},
        {"another programme", otherProgram, 150000, 0},
        {"another version", otherVersion, 150000, 0},
        // maximum 150 on a 75000 cart: 200 no longer passes.
        {"smaller cart", previous, 75000, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LoyaltySelection next = fresh.carryingOver(c.previous, c.subtotal, 0);
        EXPECT_EQ(next.redeemPoints, c.kept);
        // With the points cleared the result must equal the fresh selection, so nothing but the
        // redemption may come from the previous one.
        EXPECT_EQ(next.withRedemption(0), fresh);
    }
}

TEST(LoyaltySelectionTest, FromRowsReadsNumbersAsTruncatedIntegers)
{
    // Reals are accepted and cut toward zero, not rounded: 20000.9 gives 20000, 12.9 gives 12 and
    // -40.7 gives -40. The version 3.0 has to read as 3.
    Json p = program();
    p["version"] = 3.0;
    p["earn_every"] = 20000.9;
    p["maximum_percent"] = -40.7;
    Json a = account();
    a["balance"] = 12.9;
    const LoyaltySelection selection = LoyaltySelection::fromRows(p, a);
    EXPECT_EQ(selection.programVersion, 3);
    EXPECT_EQ(selection.earnEvery, 20000);
    EXPECT_EQ(selection.maximumPercent, -40);
    EXPECT_EQ(selection.balance, 12);
    EXPECT_EQ(selection.accountId, QStringLiteral("acc-1"));
    EXPECT_EQ(selection.programId, QStringLiteral("prog-1"));
    EXPECT_EQ(selection.redeemPoints, 0);
}

TEST(LoyaltySelectionTest, FromRowsRefusesMalformedRecordsWithATypeError)
{
    const struct
    {
        const char *name;
        const char *key;
        // Chooses which of the two rows is damaged; the other stays valid, so the exception must
        // come from this one key.
        bool inProgram;
        Json value; // null here stands for "removed"
    } cases[] = {
        {"missing version", "version", true, nullptr},
        {"text number", "earn_every", true, "20000"},
        {"boolean number", "minimum_redeem", true, true},
        {"missing balance", "balance", false, nullptr},
        {"numeric programme id", "id", true, 7},
        {"missing account id", "id", false, nullptr},
        {"above 64 bits (integer)", "balance", false, Json::parse("9223372036854775808")},
        {"above 64 bits (real)", "redeem_value", true, 1e19},
        {"below 64 bits (real)", "maximum_percent", true, -1e19},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Json p = program();
        Json a = account();
        // Binding a reference lets the edit below reach p or a itself; a copy would leave both
        // rows valid and nothing would throw.
        Json &record = c.inProgram ? p : a;
        if (c.value.is_null())
            record.erase(c.key);
        else
            record[c.key] = c.value;
        // Text and booleans are not converted to numbers, and a numeric id is not converted to
        // text. 9223372036854775808 is one more than kMax, so it must be refused instead of
        // wrapping to a negative balance.
        EXPECT_THROW((void)LoyaltySelection::fromRows(p, a), LoyaltyTypeError);
    }
    // A default Json is null, so there is no object to read fields from.
    EXPECT_THROW((void)LoyaltySelection::fromRows(Json(), account()), LoyaltyTypeError);
    Json largest = account();
    // The largest value that fits must still load exactly, which marks the border with the refused
    // value one higher.
    largest["balance"] = Json::parse("9223372036854775807");
    EXPECT_EQ(LoyaltySelection::fromRows(program(), largest).balance, kMax);
}

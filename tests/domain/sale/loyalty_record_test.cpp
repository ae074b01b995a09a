/*
 * Checks how loyalty rows held as loose JSON are interpreted. One table runs each programme
 * through two questions: whether its enabled value counts as set, and whether the programme is in
 * force, which also depends on its earning and redeeming values. A second table turns values of
 * different JSON types into display text, where odd input has to yield text and not an exception.
 */
#include "domain/sale/loyalty_record.h"

#include "foundation/utils/json.h"

#include <gtest/gtest.h>

TEST(LoyaltyRecordTest, EnabledOnlyForTrueOrTheNumberOne)
{
    const struct
    {
        const char *name;
        const char *program;
        bool flag;
        // Needs more than the flag: an earn_every of 0, a redeem_value of 0.5 or a missing
        // redeem_value turns an enabled programme off.
        bool on;
    } cases[] = {
        {"true", R"({"enabled":true,"earn_every":1,"redeem_value":1})", true, true},
        {"1", R"({"enabled":1,"earn_every":1,"redeem_value":1})", true, true},
        {"1.0", R"({"enabled":1.0,"earn_every":1,"redeem_value":1})", true, true},
        {"false", R"({"enabled":false,"earn_every":1,"redeem_value":1})", false, false},
        {"0", R"({"enabled":0,"earn_every":1,"redeem_value":1})", false, false},
        {"2", R"({"enabled":2,"earn_every":1,"redeem_value":1})", false, false},
        {"text true", R"({"enabled":"true","earn_every":1,"redeem_value":1})", false, false},
        {"missing", R"({"earn_every":1,"redeem_value":1})", false, false},
        {"not an object", R"([true])", false, false},
        {"earn_every 0 is off", R"({"enabled":true,"earn_every":0,"redeem_value":1})", true, false},
        {"redeem_value 0.5 is off", R"({"enabled":true,"earn_every":1,"redeem_value":0.5})", true,
         false},
        {"missing redeem_value is off", R"({"enabled":true,"earn_every":1})", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json program = Json::parse(c.program);
        EXPECT_EQ(LoyaltyRecord::enabledFlag(program), c.flag);
        EXPECT_EQ(LoyaltyRecord::isOn(program), c.on);
    }
}

TEST(LoyaltyRecordTest, ShownTextNeverThrows)
{
    // The value of big is 2^64 - 1, above the signed 64-bit range, and must keep its digits. Reals
    // lose their fraction toward zero, so -7.9 shows as -7 and -0.5 as 0 without a minus sign.
    const Json record = Json::parse(
        R"({"name":"Budi","points":12,"big":18446744073709551615,"real":-7.9,"half":-0.5,
            "none":null,"flag":true})");
    const struct
    {
        const char *key;
        const char *shown;
    } cases[] = {
        {"name", "Budi"}, {"points", "12"}, {"big", "18446744073709551615"},
        {"real", "-7"},   {"half", "0"},    {"none", ""},
        {"missing", ""},  {"flag", "true"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(LoyaltyRecord::shownText(record, c.key), QString::fromLatin1(c.shown));
    }
    // An array has no keys, so a lookup by name must still return instead of throwing.
    EXPECT_EQ(LoyaltyRecord::shownText(Json::parse("[1]"), "name"), QString());
}

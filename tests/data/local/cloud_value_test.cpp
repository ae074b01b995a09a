#include "data/local/cloud_value.h"

#include "foundation/utils/json.h"
#include "support/tz_guard.h"

#include <gtest/gtest.h>

TEST(CloudValueTest, BoolOfAcceptsOnlyTheFourTrueForms)
{
    const struct
    {
        const char *name;
        Json value;
        bool expected;
    } cases[] = {
        {"true", true, true},
        {"one", 1, true},
        {"one real", 1.0, true},
        {"text one", "1", true},
        {"text true", "true", true},
        {"false", false, false},
        {"zero", 0, false},
        {"two", 2, false},
        {"text zero", "0", false},
        {"capital", "True", false},
        {"yes", "yes", false},
        {"null", nullptr, false},
        {"object", Json::object(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CloudValue::boolOf(c.value), c.expected);
    }
}

TEST(CloudValueTest, IsoToUnixReadsZonesAndGivesZeroWhenUnreadable)
{
    TzGuard zone("Asia/Jakarta");
    const struct
    {
        const char *name;
        Json value;
        qint64 expected;
    } cases[] = {
        {"utc millis", "2024-01-02T03:04:05.678Z", 1704164645},
        {"utc plain", "2024-01-02T03:04:05Z", 1704164645},
        {"utc micros", "2024-01-02T03:04:05.999999Z", 1704164645},
        {"offset", "2024-01-02T10:04:05+07:00", 1704164645},
        {"no zone is local", "2024-01-02T10:04:05", 1704164645},
        {"empty", "", 0},
        {"garbage", "kemarin", 0},
        {"number", 1704164645, 0},
        {"null", nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CloudValue::isoToUnix(c.value), c.expected);
    }
    EXPECT_EQ(CloudValue::unixToIso(1704164645), QStringLiteral("2024-01-02T03:04:05.000Z"));
    EXPECT_EQ(CloudValue::isoToUnix(CloudValue::unixToIso(1704164645)), 1704164645);
}

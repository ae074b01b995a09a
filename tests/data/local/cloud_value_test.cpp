/*
 * Pins how CloudValue turns loosely typed JSON into booleans and epoch seconds, and seconds back
 * into ISO text. The first two tests walk tables of inputs under a named trace; the last compares
 * the ISO writer with QDateTime over a spread of instants.
 */
#include "data/local/cloud_value.h"

#include "foundation/utils/json.h"
#include "support/tz_guard.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

TEST(CloudValueTest, BoolOfAcceptsOnlyTheFourTrueForms)
{
    // Text must match exactly and a number must equal one, so 2 and "True" count as false.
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
    // The row without a zone is read as local time, so the zone is pinned: 10:04:05 at UTC+7 is
    // 03:04:05 UTC, the instant of the other rows. Fractions are cut, not rounded: .999999 still
    // gives second 45.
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

TEST(CloudValueTest, UnixToIsoWritesWhatQDateTimeWritesAcrossTheYears)
{
    // Negative values must round toward the earlier day: -1 is 23:59:59 on the day before the
    // epoch, where truncating division by 86400 would give day 0.
    for (const qint64 seconds :
         {qint64(0), qint64(-1), qint64(-86400), qint64(-86401), qint64(951782399),
          qint64(951782400), qint64(2147483647), qint64(4102444800), qint64(253402300799),
          qint64(-62135596800), qint64(-62135596801), qint64(253402300800)}) {
        EXPECT_EQ(CloudValue::unixToIso(seconds),
                  QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc())
                      .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")))
            << seconds;
    }
}

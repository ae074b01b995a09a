/*
 * Checks date texts and day bounds under a time zone set for each test, since both depend on local
 * time. The first test also fixes the clock, so that "today" is known; the second passes its own
 * moment instead.
 */
#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "support/tz_guard.h"

#include <QTimeZone>

#include <gtest/gtest.h>

TEST(DateXTest, ReceiptDateAndDayBoundsFollowLocalTime)
{
    TzGuard tz("Asia/Jakarta");
    // 2025-06-17 17:30 UTC is already 2025-06-18 00:30 in Jakarta.
    ScopedFixedClock clock(
        QDateTime(QDate(2025, 6, 17), QTime(17, 30), QTimeZone::utc()).toSecsSinceEpoch());
    EXPECT_EQ(DateX::receiptDate(), QStringLiteral("250618"));
    // Jakarta is seven hours ahead of UTC, so its 18 June begins at 17:00 UTC on the 17th.
    const qint64 start =
        QDateTime(QDate(2025, 6, 17), QTime(17, 0), QTimeZone::utc()).toSecsSinceEpoch();
    EXPECT_EQ(DateX::todayStart(), start);
    // The end is the last second inside the day, hence 86399 and not 86400.
    EXPECT_EQ(DateX::todayEnd(), start + 86399);
    EXPECT_EQ(DateX::date(DateX::nowUnix()), QStringLiteral("18/06/2025"));
    EXPECT_EQ(DateX::dateTime(DateX::nowUnix()), QStringLiteral("18/06/2025 00:30:00"));
}

TEST(DateXTest, DayBoundsFollowTheClockOnDaylightSavingDay)
{
    TzGuard tz("Europe/Berlin");
    // 2025-03-30: clocks jump from 02:00 to 03:00, so the day holds 23 hours.
    const QDateTime noon(QDate(2025, 3, 30), QTime(12, 0));
    const qint64 start = DateX::startOfDay(noon);
    const qint64 end = DateX::endOfDay(noon);
    EXPECT_EQ(DateX::fromUnix(start).time(), QTime(0, 0, 0));
    EXPECT_EQ(DateX::fromUnix(end).time(), QTime(23, 59, 59));
    EXPECT_EQ(end - start, 86399 - 3600);
}

TEST(DateXTest, Pad3)
{
    EXPECT_EQ(DateX::pad3(0), QStringLiteral("000"));
    EXPECT_EQ(DateX::pad3(7), QStringLiteral("007"));
    EXPECT_EQ(DateX::pad3(42), QStringLiteral("042"));
    // Three is a minimum width; longer numbers are not cut.
    EXPECT_EQ(DateX::pad3(1234), QStringLiteral("1234"));
}

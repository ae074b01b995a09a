/*
 * Checks how ReportPeriod turns a preset and the current time into whole local days, how it finds
 * the window to compare with, and how the two period notifiers move between periods.
 * ReportPeriod::of is not given a time, so every test that calls it fixes the clock first and then
 * compares epoch seconds with dayStart and dayEnd. Those helpers work in the process's local zone,
 * so a test for another zone has to set its TzGuard before it works them out. The later tests
 * cover the provider that holds the user's choice and the notifier that follows the calendar day.
 */
#include "domain/reports/report_period.h"

#include "application/core/providers/provider_container.h"
#include "foundation/utils/clock.h"
#include "application/reports/report_period_provider.h"
#include "support/tz_guard.h"

#include <QDate>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Local date-times: the tests run in Jakarta unless a guard picks another zone.
QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    // No zone is given, so the result is local time and its epoch value depends on the zone in
    // force.
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

qint64 dayStart(int y, int m, int d)
{
    return local(y, m, d).toSecsSinceEpoch();
}

// A period includes its last second, so a day ends at 23:59:59 and not at the next midnight.
qint64 dayEnd(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(23, 59, 59)).toSecsSinceEpoch();
}

} // namespace

// Each row fixes the time and names the first and last day expected. Last7 counts today as one of
// the seven: on 7 March it runs from the 1st to the 7th. ThisMonth and ThisYear stop at today,
// while LastMonth covers the full month, also over the turn of the year: on 1 January 2025 it is
// December 2024.
TEST(ReportPeriodTest, PresetsCoverWholeLocalDays)
{
    const struct
    {
        const char *name;
        QDateTime now;
        ReportPreset preset;
        // Left empty by the rows of the fixed presets. In a Custom row a missing bound stands for
        // today.
        std::optional<QDateTime> customFrom;
        std::optional<QDateTime> customTo;
        QDate first;
        QDate last;
        const char *label;
    } cases[] = {
        {"today",
         local(2025, 3, 7, 12),
         ReportPreset::Today,
         {},
         {},
         {2025, 3, 7},
         {2025, 3, 7},
         "Hari ini"},
        {"yesterday",
         local(2025, 3, 7, 12),
         ReportPreset::Yesterday,
         {},
         {},
         {2025, 3, 6},
         {2025, 3, 6},
         "Kemarin"},
        {"last 7 days",
         local(2025, 3, 7, 12),
         ReportPreset::Last7,
         {},
         {},
         {2025, 3, 1},
         {2025, 3, 7},
         "7 hari"},
        {"this month ends today",
         local(2025, 3, 7, 12),
         ReportPreset::ThisMonth,
         {},
         {},
         {2025, 3, 1},
         {2025, 3, 7},
         "Bulan ini"},
        {"last month",
         local(2025, 3, 7, 12),
         ReportPreset::LastMonth,
         {},
         {},
         {2025, 2, 1},
         {2025, 2, 28},
         "Bulan lalu"},
        {"this year ends today",
         local(2025, 3, 7, 12),
         ReportPreset::ThisYear,
         {},
         {},
         {2025, 1, 1},
         {2025, 3, 7},
         "Tahun ini"},
        {"last month on 1 January",
         local(2025, 1, 1, 8),
         ReportPreset::LastMonth,
         {},
         {},
         {2024, 12, 1},
         {2024, 12, 31},
         "Bulan lalu"},
        {"this year on 1 January",
         local(2025, 1, 1, 8),
         ReportPreset::ThisYear,
         {},
         {},
         {2025, 1, 1},
         {2025, 1, 1},
         "Tahun ini"},
        {"this month on the 1st",
         local(2025, 3, 1, 8),
         ReportPreset::ThisMonth,
         {},
         {},
         {2025, 3, 1},
         {2025, 3, 1},
         "Bulan ini"},
        {"custom without bounds is today",
         local(2025, 3, 7, 12),
         ReportPreset::Custom,
         {},
         {},
         {2025, 3, 7},
         {2025, 3, 7},
         "07/03/2025 \u2013 07/03/2025"},
        {"custom with only a start ends today",
         local(2025, 3, 7, 12),
         ReportPreset::Custom,
         local(2025, 2, 20, 15),
         {},
         {2025, 2, 20},
         {2025, 3, 7},
         "20/02/2025 \u2013 07/03/2025"},
        {"custom bounds in order",
         local(2025, 3, 7, 12),
         ReportPreset::Custom,
         local(2025, 3, 1, 18),
         local(2025, 3, 15, 6),
         {2025, 3, 1},
         {2025, 3, 15},
         "01/03/2025 \u2013 15/03/2025"},
        {"custom bounds reversed",
         local(2025, 3, 7, 12),
         ReportPreset::Custom,
         local(2025, 3, 15),
         local(2025, 3, 1),
         {2025, 3, 1},
         {2025, 3, 15},
         "01/03/2025 \u2013 15/03/2025"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Must exist before ReportPeriod::of runs, which takes today from it.
        ScopedFixedClock clock(c.now.toSecsSinceEpoch());
        const ReportPeriod period = ReportPeriod::of(c.preset, c.customFrom, c.customTo);
        // Custom bounds may carry a time of day, such as 18:00 on the 1st and 06:00 on the 15th.
        // The period must still run from midnight of the first day to 23:59:59 of the last.
        EXPECT_EQ(period.from, dayStart(c.first.year(), c.first.month(), c.first.day()));
        EXPECT_EQ(period.to, dayEnd(c.last.year(), c.last.month(), c.last.day()));
        // The custom labels contain an en dash, so the literal has to be decoded as UTF-8.
        EXPECT_EQ(period.label, QString::fromUtf8(c.label));
        EXPECT_EQ(period.preset, c.preset);
    }
}

// The window before is counted in days, not in calendar months. On 10 March ThisMonth covers ten
// days, so it is set against 19 to 28 February and not against 1 to 10 February.
TEST(ReportPeriodTest, PreviousWindowHasTheSameLengthAndEndsJustBefore)
{
    const struct
    {
        const char *name;
        QDateTime now;
        ReportPreset preset;
        qint64 previousFrom;
        qint64 previousTo;
    } cases[] = {
        {"today against yesterday", local(2025, 3, 7, 12), ReportPreset::Today,
         dayStart(2025, 3, 6), dayEnd(2025, 3, 6)},
        {"seven days against the seven before", local(2025, 3, 7, 12), ReportPreset::Last7,
         dayStart(2025, 2, 22), dayEnd(2025, 2, 28)},
        {"the 1st against the last day before", local(2025, 3, 1, 8), ReportPreset::ThisMonth,
         dayStart(2025, 2, 28), dayEnd(2025, 2, 28)},
        {"ten days of a month against the ten before the 1st", local(2025, 3, 10, 8),
         ReportPreset::ThisMonth, dayStart(2025, 2, 19), dayEnd(2025, 2, 28)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFixedClock clock(c.now.toSecsSinceEpoch());
        const ReportPeriod period = ReportPeriod::of(c.preset);
        EXPECT_EQ(period.previousFrom(), c.previousFrom);
        EXPECT_EQ(period.previousTo(), c.previousTo);
        // Comparing seconds works because these rows run in Jakarta time, with no clock change to
        // make one day longer than another.
        EXPECT_EQ(period.previousTo() - period.previousFrom(), period.to - period.from);
    }
    ScopedFixedClock clock(local(2025, 3, 7, 12).toSecsSinceEpoch());
    // One second less than the 86400 of a full day, as both ends belong to the period.
    EXPECT_EQ(ReportPeriod::of(ReportPreset::Today).to - ReportPeriod::of(ReportPreset::Today).from,
              86399);
}

// Stepping back by 24 hours instead of by a calendar day would fail these rows. From 23:30 on 26
// October, a 25-hour day, it lands on 00:30 of the same day; from 00:30 on 31 March it lands on
// 23:30 of the 29th and skips the 30th. Six times 24 hours before midnight of 27 October is 01:00
// on the 21st, not its midnight.
TEST(ReportPeriodTest, DaysStepOnTheCalendarAcrossDaylightSaving)
{
    // Comes before the table and the clock, so that their local times are Berlin's.
    const TzGuard zone("Europe/Berlin");
    const struct
    {
        const char *name;
        QDateTime now;
        ReportPreset preset;
        QDate first;
        QDate last;
    } cases[] = {
        {"yesterday late on the 25-hour day",
         local(2025, 10, 26, 23, 30),
         ReportPreset::Yesterday,
         {2025, 10, 25},
         {2025, 10, 25}},
        {"yesterday just after the 23-hour day",
         local(2025, 3, 31, 0, 30),
         ReportPreset::Yesterday,
         {2025, 3, 30},
         {2025, 3, 30}},
        {"seven days over the autumn change",
         local(2025, 10, 27, 0, 30),
         ReportPreset::Last7,
         {2025, 10, 21},
         {2025, 10, 27}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFixedClock clock(c.now.toSecsSinceEpoch());
        const ReportPeriod period = ReportPeriod::of(c.preset);
        EXPECT_EQ(period.from, dayStart(c.first.year(), c.first.month(), c.first.day()));
        EXPECT_EQ(period.to, dayEnd(c.last.year(), c.last.month(), c.last.day()));
    }
}

TEST(ReportPeriodTest, ProviderStartsAtTodayAndForgetsTheChoiceWhenUnwatched)
{
    ScopedFixedClock clock(local(2025, 3, 7, 12).toSecsSinceEpoch());
    ProviderContainer container;
    // The listener does nothing with the value. It is there to keep the provider watched, and so
    // the choice alive, until it is removed.
    const int listener = container.listen<std::shared_ptr<ReportPeriodNotifier>>(
        reportPeriodProvider, nullptr, [](const auto &) {});
    const auto notifier = container.read(reportPeriodProvider);
    EXPECT_EQ(notifier->state(), ReportPeriod::of(ReportPreset::Today));

    notifier->set(ReportPeriod::of(ReportPreset::Last7));
    EXPECT_EQ(container.read(reportPeriodProvider)->state().preset, ReportPreset::Last7);

    // The test still owns the old notifier, but the container drops its entry with the last
    // listener. The read after that builds a new notifier, which starts at Today again and not at
    // Last7.
    container.removeListener(listener);
    EXPECT_FALSE(container.exists(reportPeriodProvider));
    EXPECT_EQ(container.read(reportPeriodProvider)->state(), ReportPeriod::of(ReportPreset::Today));
}

TEST(ReportPeriodTest, TodayWaitsForTheLocalMidnight)
{
    constexpr qint64 hour = 3600 * 1000;
    const struct
    {
        const char *zone;
        QDateTime now;
        qint64 wait;
    } cases[] = {
        {"Asia/Jakarta", local(2025, 3, 12, 23, 59), 60 * 1000},
        {"Asia/Jakarta", local(2025, 3, 12), 24 * hour},
        // The day the clocks go forward has 23 hours, the day they go back 25.
        {"Europe/Berlin", local(2025, 3, 30), 23 * hour},
        {"Europe/Berlin", local(2025, 10, 26), 25 * hour},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone + std::string(" ") + c.now.toString().toStdString());
        const TzGuard zone(c.zone);
        // The table was filled before the guard chose the zone. Building the time again from its
        // date and clock reading gives the instant at which the clocks of this zone show it.
        const QDateTime now(c.now.date(), c.now.time());
        // At exactly midnight the answer is the full day ahead and not 0, so a timer set from it
        // does not fire at once.
        EXPECT_EQ(TodayPeriodNotifier::msUntilNextDay(now.toMSecsSinceEpoch()), c.wait);
    }
}

TEST(ReportPeriodTest, TodayMovesOnOnlyWhenTheDayHasChanged)
{
    ScopedFixedClock clock(local(2025, 3, 12, 23, 59).toSecsSinceEpoch());
    TodayPeriodNotifier today;
    int changes = 0;
    QObject::connect(&today, &ChangeNotifier::changed, [&changes] { ++changes; });
    EXPECT_EQ(today.state(), ReportPeriod::of(ReportPreset::Today));
    today.recheck();
    EXPECT_EQ(changes, 0);
    // Two minutes after the start, but on the next date, which is what must trigger the change.
    clock.setUnix(local(2025, 3, 13, 0, 1).toSecsSinceEpoch());
    today.recheck();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(today.state().from, dayStart(2025, 3, 13));
    // The label reads the same on both days, so the move shows only in the bounds and in the
    // signal.
    EXPECT_EQ(today.state().label, QStringLiteral("Hari ini"));
}

/*
 * Provides two report windows that both start at today: a plain value that screens set, and one
 * that follows the calendar. The second keeps a single-shot timer going by starting it again on
 * every recheck().
 */
#include "application/reports/report_period_provider.h"

#include "foundation/utils/clock.h"

#include <QDateTime>

#include <algorithm>

const NotifierProvider<ReportPeriodNotifier> reportPeriodProvider(
    QStringLiteral("reportPeriodProvider"),
    [](ProviderRef &) {
        return std::make_shared<ReportPeriodNotifier>(ReportPeriod::of(ReportPreset::Today));
    },
    /*autoDispose=*/true);

TodayPeriodNotifier::TodayPeriodNotifier()
    : m_state(ReportPeriod::of(ReportPreset::Today))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.callOnTimeout(this, &TodayPeriodNotifier::recheck);
    m_timer.start(int(msUntilNextDay(Clock::nowMs())));
}

void TodayPeriodNotifier::recheck()
{
    // A timer that fired a little early (or a clock set back) finds the same day and waits again.
    const ReportPeriod today = ReportPeriod::of(ReportPreset::Today);
    // Started before the comparison, so the early return below still leaves a timer waiting.
    m_timer.start(int(msUntilNextDay(Clock::nowMs())));
    if (today == m_state)
        return;
    m_state = today;
    Q_EMIT changed();
}

qint64 TodayPeriodNotifier::msUntilNextDay(qint64 nowMs)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
    // startOfDay() gives the day's first valid moment, even where a clock change skips midnight.
    const QDateTime next = now.date().addDays(1).startOfDay();
    // At 23:59:59.400 this gives 600.
    return std::max<qint64>(1, next.toMSecsSinceEpoch() - nowMs);
}

const NotifierProvider<TodayPeriodNotifier> todayPeriodProvider(
    QStringLiteral("todayPeriodProvider"),
    [](ProviderRef &) { return std::make_shared<TodayPeriodNotifier>(); },
    /*autoDispose=*/true);

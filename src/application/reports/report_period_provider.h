#pragma once

#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"
#include "domain/reports/report_period.h"

#include <QTimer>

// The window the report screens show; a screen sets a new one to change it.
using ReportPeriodNotifier = ValueNotifier<ReportPeriod>;

// Starts at today and forgets the choice once nothing watches it.
extern const NotifierProvider<ReportPeriodNotifier> reportPeriodProvider;

// Today's window for a screen that always shows today, whatever the report screens chose; it
// moves on to the next day at local midnight while the screen stays open.
class TodayPeriodNotifier final : public ChangeNotifier
{
public:
    TodayPeriodNotifier();

    [[nodiscard]] const ReportPeriod &state() const { return m_state; }
    // Takes the clock's day again and waits for the next midnight; the timer calls it.
    void recheck();
    // How long the timer still waits, in milliseconds.
    [[nodiscard]] int msUntilRecheck() const { return m_timer.remainingTime(); }

    // Milliseconds from nowMs to the next local midnight (a day of 23 or 25 hours counted as it
    // is), at least 1.
    [[nodiscard]] static qint64 msUntilNextDay(qint64 nowMs);

private:
    ReportPeriod m_state;
    QTimer m_timer;
};

extern const NotifierProvider<TodayPeriodNotifier> todayPeriodProvider;

#pragma once

#include "core/providers/provider_container.h"
#include "features/reports/domain/report_period.h"

// The window the report screens show; a screen sets a new one to change it.
using ReportPeriodNotifier = ValueNotifier<ReportPeriod>;

// Starts at today and forgets the choice once nothing watches it.
extern const NotifierProvider<ReportPeriodNotifier> reportPeriodProvider;

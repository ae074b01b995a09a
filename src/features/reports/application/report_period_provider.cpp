/*
 * Supplies the report screens' shared period, worked out as today's whenever the notifier is
 * created.
 */
#include "features/reports/application/report_period_provider.h"

const NotifierProvider<ReportPeriodNotifier> reportPeriodProvider(
    QStringLiteral("reportPeriodProvider"),
    [](ProviderRef &) {
        return std::make_shared<ReportPeriodNotifier>(ReportPeriod::of(ReportPreset::Today));
    },
    /*autoDispose=*/true);

#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The named windows a report can cover, in the order they are offered.
enum class ReportPreset { Today, Yesterday, Last7, ThisMonth, LastMonth, ThisYear, Custom };

// The dashboard's ranges: the last 7 or the last 30 days, today included.
enum class ReportRange { Week, Month };

// A window of whole local days; both bounds are inclusive unix seconds.
struct ReportPeriod
{
    qint64 from = 0; // 00:00:00 local on the first day
    qint64 to = 0;   // 23:59:59 local on the last day
    QString label{};
    ReportPreset preset = ReportPreset::Today;

    // The window of the preset around the clock's now. The custom bounds are local date-times,
    // read only for Custom; a missing one is today, and they are put in order when reversed.
    [[nodiscard]] static ReportPeriod of(ReportPreset preset,
                                         const std::optional<QDateTime> &customFrom = std::nullopt,
                                         const std::optional<QDateTime> &customTo = std::nullopt);

    // The window of the same length in seconds that ends one second before this one starts.
    [[nodiscard]] qint64 previousFrom() const { return 2 * from - to - 1; }
    [[nodiscard]] qint64 previousTo() const { return from - 1; }

    bool operator==(const ReportPeriod &) const = default;
};

/*
 * Applies the choices of the purchase filter drawer, each giving a new filter and leaving the
 * current one unchanged. The presets table feeds both the row labels and applyPreset, so a new row
 * reaches both. The period label is also what tells a preset from a custom range.
 */
#include "domain/purchase/purchase_filter_rules.h"

#include "foundation/utils/date_x.h"
#include "domain/reports/report_period.h"

#include <utility>

namespace {

struct Preset
{
    QString label;
    ReportPreset preset;
};

const QList<Preset> &presets()
{
    static const QList<Preset> list{{QStringLiteral("Hari ini"), ReportPreset::Today},
                                    {QStringLiteral("7 hari"), ReportPreset::Last7},
                                    {QStringLiteral("Bulan ini"), ReportPreset::ThisMonth},
                                    {QStringLiteral("Bulan lalu"), ReportPreset::LastMonth},
                                    {QStringLiteral("Tahun ini"), ReportPreset::ThisYear}};
    return list;
}

} // namespace

namespace PurchaseFilterRules {

const QStringList &presetLabels()
{
    // Built once on the first call, with "Semua" ahead of the presets; later calls return the same
    // list.
    static const QStringList labels = [] {
        QStringList out{allLabel};
        for (const Preset &p : presets())
            out << p.label;
        return out;
    }();
    return labels;
}

PurchaseFilter applyPreset(const PurchaseFilter &current, const QString &label)
{
    if (label == allLabel) {
        // copyWith cannot clear the dates: start from a new filter.
        PurchaseFilter cleared;
        cleared.search = current.search;
        return cleared;
    }
    for (const Preset &p : presets()) {
        if (p.label == label) {
            const ReportPeriod period = ReportPeriod::of(p.preset);
            // The nullopt keeps the current search text.
            return current.copyWith(std::nullopt, period.from, period.to, label);
        }
    }
    return current;
}

PurchaseFilter customRange(const PurchaseFilter &current, const QDate &first, const QDate &last)
{
    QDate a = first;
    QDate b = last;
    // Must come before the bounds are taken: picking 9 February and then 3 February would
    // otherwise start the period after its end.
    if (b < a)
        std::swap(a, b);
    const qint64 from = DateX::startOfDay(a.startOfDay());
    const qint64 to = DateX::endOfDay(b.startOfDay());
    return current.copyWith(std::nullopt, from, to,
                            DateX::date(from) + QStringLiteral(" – ") + DateX::date(to));
}

PurchaseFilter withSearch(const PurchaseFilter &current, const QString &search)
{
    return current.copyWith(search);
}

bool hasPeriod(const PurchaseFilter &filter)
{
    return filter.from.has_value() && filter.to.has_value();
}

bool isCustom(const PurchaseFilter &filter)
{
    // Looks at the label alone, not the dates. A new filter carries "Semua", which is among the
    // rows, so it is not custom.
    return !presetLabels().contains(filter.periodLabel);
}

} // namespace PurchaseFilterRules

/*
 * Turns the period choices of the transaction history into filters and remembers scroll offsets
 * per filter. A preset label or a pair of dates becomes a copy of the current filter with a new
 * period and label, which is then set on the filter provider. The scroll memory pairs a hash of
 * offsets with a list that records the order of storing, and the two must hold the same filters.
 */
#include "application/transactions/tx_filter_actions.h"

#include "foundation/utils/date_x.h"
#include "domain/reports/report_period.h"
#include "application/transactions/transaction_providers.h"

#include <QDateTime>
#include <QTime>

const QStringList &txPeriodPresets()
{
    static const QStringList presets = {QStringLiteral("Hari ini"), QStringLiteral("7 hari"),
                                        QStringLiteral("Bulan ini"), QStringLiteral("Semua")};
    return presets;
}

QString txCustomPeriodLabel(const QString &periodLabel)
{
    return txPeriodPresets().contains(periodLabel) ? QStringLiteral("Tanggal kustom…")
                                                   : periodLabel;
}

std::optional<TxFilter> txPresetFilter(const TxFilter &current, const QString &label)
{
    std::optional<ReportPreset> preset;
    if (label == QLatin1String("Hari ini"))
        preset = ReportPreset::Today;
    else if (label == QLatin1String("7 hari"))
        preset = ReportPreset::Last7;
    else if (label == QLatin1String("Bulan ini"))
        preset = ReportPreset::ThisMonth;
    else if (label != QLatin1String("Semua"))
        return std::nullopt;
    // Unknown labels have already returned, so an empty preset can only mean "Semua" here.
    if (!preset) {
        // Up to this second, not the end of the day: later orders show when chosen again.
        return current.copyWith({.from = 0, .to = DateX::nowUnix(), .periodLabel = label});
    }
    const ReportPeriod period = ReportPeriod::of(*preset);
    return current.copyWith({.from = period.from, .to = period.to, .periodLabel = label});
}

TxFilter txCustomRangeFilter(const TxFilter &current, const QDate &first, const QDate &last)
{
    // The range runs from the start of the first day to the end of the last, so choosing the same
    // date twice covers that one day.
    const qint64 from = DateX::startOfDay(QDateTime(first, QTime(0, 0)));
    const qint64 to = DateX::endOfDay(QDateTime(last, QTime(0, 0)));
    return current.copyWith(
        {.from = from,
         .to = to,
         .periodLabel = DateX::date(from) + QStringLiteral(" – ") + DateX::date(to)});
}

void txSetFilter(ProviderContainer &container, const TxFilter &filter)
{
    container.read(txFilterProvider)->set(filter);
}

void txApplyPreset(ProviderContainer &container, const TxFilter &current, const QString &label)
{
    // A label that is no preset leaves the filter as it is.
    if (const std::optional<TxFilter> next = txPresetFilter(current, label))
        txSetFilter(container, *next);
}

std::optional<int> TxScrollMemory::offsetFor(const TxFilter &filter,
                                             const QString &firstOrderId) const
{
    // The first order is checked too: once a new order heads the list, the old offset would point
    // at different rows.
    const auto found = m_entries.constFind(filter);
    if (found == m_entries.cend() || found->firstOrderId != firstOrderId)
        return std::nullopt;
    return found->offset;
}

void TxScrollMemory::store(const TxFilter &filter, const QString &firstOrderId, int offset)
{
    // Removing before appending keeps each filter in the list once and makes it the newest, even
    // when it was stored before.
    m_order.removeOne(filter);
    m_order.append(filter);
    m_entries.insert(filter, {firstOrderId, offset});
    // Both containers shrink together. Storing a ninth filter brings the list to 9, so the oldest
    // one leaves the list and the hash.
    while (m_order.size() > capacity)
        m_entries.remove(m_order.takeFirst());
}

bool TxScrollMemory::contains(const TxFilter &filter) const
{
    return m_entries.contains(filter);
}

const Provider<std::shared_ptr<TxScrollMemory>>
    txScrollMemoryProvider(QStringLiteral("txScrollMemoryProvider"),
                           [](ProviderRef &) { return std::make_shared<TxScrollMemory>(); });

#pragma once

#include "application/core/providers/provider_container.h"
#include "application/transactions/data/transaction_filter.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The period presets the history offers, in order: "Hari ini", "7 hari", "Bulan ini", "Semua".
[[nodiscard]] const QStringList &txPeriodPresets();
// The label of the custom period entry: the current label when it is no preset, else
// "Tanggal kustom…".
[[nodiscard]] QString txCustomPeriodLabel(const QString &periodLabel);

// The filter with the period of a preset label; none for a text that is no preset. "Semua"
// runs from the epoch up to this second.
[[nodiscard]] std::optional<TxFilter> txPresetFilter(const TxFilter &current, const QString &label);
// The filter over whole local days first..last, labelled "dd/MM/yyyy – dd/MM/yyyy".
[[nodiscard]] TxFilter txCustomRangeFilter(const TxFilter &current, const QDate &first,
                                           const QDate &last);

// Every control of the history page changes the filter through these.
void txSetFilter(ProviderContainer &container, const TxFilter &filter);
void txApplyPreset(ProviderContainer &container, const TxFilter &current, const QString &label);

// Where the phone list of each filter was scrolled to, for the life of the application: at most
// eight filters, the least recently stored dropped first.
class TxScrollMemory final
{
public:
    static constexpr int capacity = 8;

    // The stored offset when the list still starts with the same order, else none.
    [[nodiscard]] std::optional<int> offsetFor(const TxFilter &filter,
                                               const QString &firstOrderId) const;
    void store(const TxFilter &filter, const QString &firstOrderId, int offset);
    [[nodiscard]] bool contains(const TxFilter &filter) const;
    [[nodiscard]] qsizetype size() const { return m_order.size(); }

private:
    struct Entry
    {
        QString firstOrderId;
        int offset = 0;
    };
    QHash<TxFilter, Entry> m_entries;
    QList<TxFilter> m_order; // oldest first
};

// Kept alive for the whole run.
extern const Provider<std::shared_ptr<TxScrollMemory>> txScrollMemoryProvider;

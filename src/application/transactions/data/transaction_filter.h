#pragma once

#include "domain/sale/order_rules.h"

#include <QString>
#include <QStringList>

#include <optional>

// Which order statuses the history lists, in this order.
enum class TxStatusFilter { Completed, Saved, Voided, All };

// How the history is sorted, in this order.
enum class TxSort { Newest, Oldest, Highest, Lowest };

// The stored status texts a status filter selects.
[[nodiscard]] QStringList txStatuses(TxStatusFilter status);
// How a status filter is offered: "Selesai", "Pending", "Dibatalkan", "Semua".
[[nodiscard]] QString txStatusFilterLabel(TxStatusFilter status);
// How a stored status is shown: "Selesai", "Pending", "Dibatalkan", other text as it is.
[[nodiscard]] QString txStatusLabel(const QString &status);
// The local ORDER BY text of a sort.
[[nodiscard]] QString txLocalSort(TxSort sort);
// The cloud sort parameter of a sort: the field, with "-" in front when descending.
[[nodiscard]] QString txCloudSort(TxSort sort);

// The fields a TxFilter::copyWith changes; a field left unset keeps the old value. The payment
// method and the order type take an explicit absent value to clear them, for example
// `.paymentMethod = std::optional<QString>{}`.
struct TxFilterChanges
{
    std::optional<qint64> from{};
    std::optional<qint64> to{};
    std::optional<QString> periodLabel{};
    std::optional<TxStatusFilter> status{};
    std::optional<TxSort> sort{};
    std::optional<std::optional<QString>> paymentMethod{};
    std::optional<std::optional<OrderType>> orderType{};
    std::optional<QString> search{};
};

// What the order history lists; the key of the history list family.
struct TxFilter
{
    qint64 from = 0; // unix seconds, first second listed
    qint64 to = 0;   // unix seconds, last second listed
    QString periodLabel{};
    TxStatusFilter status = TxStatusFilter::Completed;
    TxSort sort = TxSort::Newest;
    std::optional<QString> paymentMethod{}; // the method's name key; none: every method
    std::optional<OrderType> orderType{};   // none: every type
    QString search{};

    // This month from its first day 00:00:00 up to today 23:59:59 (local time), completed
    // orders, newest first.
    [[nodiscard]] static TxFilter initial();
    [[nodiscard]] TxFilter copyWith(const TxFilterChanges &changes) const;
    // The stored order type text, none when no type is chosen.
    [[nodiscard]] std::optional<QString> orderTypeText() const;

    bool operator==(const TxFilter &) const = default;
    // Orders the keys of the list family.
    bool operator<(const TxFilter &other) const;
};

[[nodiscard]] size_t qHash(const TxFilter &filter, size_t seed = 0) noexcept;

// One order of a history list.
struct TransactionListItem
{
    QString id{}; // the cloud id when the row came from the cloud
    QString number{};
    qint64 total = 0;
    std::optional<qint64> createdAt{};
    std::optional<QString> customerName{}; // none for a walk-in sale
    std::optional<QString> paymentMethod{};
    std::optional<QString> paymentLabel{};
    std::optional<QString> status{};
    std::optional<QString> orderType{};

    [[nodiscard]] bool isVoid() const { return status == QStringLiteral("Void"); }

    bool operator==(const TransactionListItem &) const = default;
};

// The number of orders under a filter and the sum of their totals.
struct TxSummary
{
    qint64 count = 0;
    qint64 total = 0;

    bool operator==(const TxSummary &) const = default;
};

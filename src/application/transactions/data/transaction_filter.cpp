/*
 * Translates the history's filter choices into the texts that the local query, the cloud read and
 * the screens use, and lets TxFilter serve as a key. A filter starts from initial() and changes
 * through copyWith, which returns a new value and leaves the old one as it was. Equality is
 * defaulted, but the ordering and the hash name their fields by hand, so a new field has to be
 * added to both.
 */
#include "application/transactions/data/transaction_filter.h"

#include "foundation/utils/date_x.h"
#include "data/local/daos/order_query_dao.h"

#include <QDateTime>
#include <QHashFunctions>

#include <tuple>

QStringList txStatuses(TxStatusFilter status)
{
    // There is no default label, so a compiler can warn about an enum value left out; such a value
    // would be treated as All.
    switch (status) {
    case TxStatusFilter::Completed:
        return {QStringLiteral("Completed")};
    case TxStatusFilter::Saved:
        return {QStringLiteral("Saved")};
    case TxStatusFilter::Voided:
        return {QStringLiteral("Void")};
    case TxStatusFilter::All:
        break;
    }
    return {QStringLiteral("Completed"), QStringLiteral("Saved"), QStringLiteral("Void")};
}

QString txStatusFilterLabel(TxStatusFilter status)
{
    switch (status) {
    case TxStatusFilter::Completed:
        return QStringLiteral("Selesai");
    case TxStatusFilter::Saved:
        return QStringLiteral("Pending");
    case TxStatusFilter::Voided:
        return QStringLiteral("Dibatalkan");
    case TxStatusFilter::All:
        break;
    }
    return QStringLiteral("Semua");
}

QString txStatusLabel(const QString &status)
{
    if (status == QLatin1String("Completed"))
        return QStringLiteral("Selesai");
    if (status == QLatin1String("Saved"))
        return QStringLiteral("Pending");
    if (status == QLatin1String("Void"))
        return QStringLiteral("Dibatalkan");
    return status;
}

QString txLocalSort(TxSort sort)
{
    switch (sort) {
    case TxSort::Oldest:
        return OrderSort::OldestFirst;
    case TxSort::Highest:
        return OrderSort::TotalDesc;
    case TxSort::Lowest:
        return OrderSort::TotalAsc;
    case TxSort::Newest:
        break;
    }
    return OrderSort::NewestFirst;
}

QString txCloudSort(TxSort sort)
{
    switch (sort) {
    case TxSort::Oldest:
        return QStringLiteral("created_at");
    case TxSort::Highest:
        return QStringLiteral("-total");
    case TxSort::Lowest:
        return QStringLiteral("total");
    case TxSort::Newest:
        break;
    }
    return QStringLiteral("-created_at");
}

TxFilter TxFilter::initial()
{
    const QDateTime now = DateX::fromUnix(DateX::nowUnix());
    // Noon is just a time well inside the first day; startOfDay then moves it to the start. On 17
    // May the range runs from 1 May to the end of 17 May.
    const QDateTime firstOfMonth(QDate(now.date().year(), now.date().month(), 1), QTime(12, 0));
    TxFilter filter;
    filter.from = DateX::startOfDay(firstOfMonth);
    filter.to = DateX::endOfDay(now);
    filter.periodLabel = QStringLiteral("Bulan ini");
    return filter;
}

TxFilter TxFilter::copyWith(const TxFilterChanges &changes) const
{
    TxFilter next = *this;
    next.from = changes.from.value_or(from);
    next.to = changes.to.value_or(to);
    next.periodLabel = changes.periodLabel.value_or(periodLabel);
    next.status = changes.status.value_or(status);
    next.sort = changes.sort.value_or(sort);
    // The outer optional says whether to change the method, the inner one holds the new value. An
    // outer value with an empty inner one clears the method; value_or on the outer one keeps the
    // others.
    if (changes.paymentMethod)
        next.paymentMethod = *changes.paymentMethod;
    if (changes.orderType)
        next.orderType = *changes.orderType;
    next.search = changes.search.value_or(search);
    return next;
}

std::optional<QString> TxFilter::orderTypeText() const
{
    // The local query and the cloud filter both take the type from here, so they compare the same
    // text.
    if (!orderType)
        return std::nullopt;
    return OrderTypeX::storageName(*orderType);
}

bool TxFilter::operator<(const TxFilter &other) const
{
    // Compares field by field in this order; an absent method or type sorts before a present one.
    return std::tie(from, to, periodLabel, status, sort, paymentMethod, orderType, search)
           < std::tie(other.from, other.to, other.periodLabel, other.status, other.sort,
                      other.paymentMethod, other.orderType, other.search);
}

size_t qHash(const TxFilter &filter, size_t seed) noexcept
{
    // The has_value flag separates no method from an empty one, and -1 stands for no order type.
    return qHashMulti(seed, filter.from, filter.to, filter.periodLabel,
                      static_cast<int>(filter.status), static_cast<int>(filter.sort),
                      filter.paymentMethod.value_or(QString()), filter.paymentMethod.has_value(),
                      filter.orderType ? static_cast<int>(*filter.orderType) : -1, filter.search);
}

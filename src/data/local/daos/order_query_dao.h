#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DatabaseContext;

// The sort texts an order list accepts; anything else sorts newest first.
namespace OrderSort {
inline constexpr QLatin1StringView NewestFirst{"orders.created_at DESC"};
inline constexpr QLatin1StringView OldestFirst{"orders.created_at ASC"};
inline constexpr QLatin1StringView TotalDesc{"orders.total DESC"};
inline constexpr QLatin1StringView TotalAsc{"orders.total ASC"};
} // namespace OrderSort

// What the order history filters on. The range is inclusive at both ends; the search matches the
// number or the customer's name ("%" and "_" act as wildcards); an empty status list matches no
// order.
struct OrderListFilter
{
    qint64 from = 0;
    qint64 to = 0;
    QStringList statuses{};
    QString search{};
    std::optional<QString> orderType{};
    std::optional<QString> paymentMethod{};

    bool operator==(const OrderListFilter &other) const = default;
};

// One line of an order list.
struct OrderListRow
{
    QString id{};
    QString number{};
    qint64 total = 0;
    std::optional<QString> status{};
    std::optional<qint64> createdAt{};
    std::optional<QString> orderType{};
    std::optional<QString> paymentMethod{};
    // The payment method's label, or the stored method when no such method row exists.
    std::optional<QString> paymentLabel{};
    // Null for a walk-in order and for one whose customer row is missing.
    std::optional<QString> customerName{};

    bool operator==(const OrderListRow &other) const = default;
};

struct OrderListSummary
{
    qint64 cnt = 0;
    qint64 total = 0;

    bool operator==(const OrderListSummary &other) const = default;
};

// The order lists of the transaction pages: one filtered, sorted page, its count and total, and
// the completed orders of one customer. Reads only; every value is a bound parameter.
class OrderQueryDao final
{
public:
    explicit OrderQueryDao(DatabaseContext &db);

    // One page of non-deleted orders; a branch of none or "" applies no branch condition.
    [[nodiscard]] QList<OrderListRow> orderList(const OrderListFilter &filter, const QString &sort,
                                                int limit, int offset,
                                                const std::optional<QString> &branch = {}) const;
    // Count and sum of total over the same filter, across every branch.
    [[nodiscard]] OrderListSummary orderSummary(const OrderListFilter &filter) const;
    // The customer's completed, non-deleted orders, newest first.
    [[nodiscard]] QList<OrderListRow> ordersByCustomer(const QString &customerId) const;

    // The ORDER BY text used for sort: sort itself when whitelisted, otherwise newest first.
    [[nodiscard]] static QString sortClause(const QString &sort);

private:
    DatabaseContext &m_db;
};

/*
 * Turns an order filter into SQL and reads the result back as list rows, a summary, or one
 * customer's orders. orderFilter builds the WHERE text and its arguments side by side, and
 * orderList and orderSummary both use it, so a page and its total follow the same conditions apart
 * from the branch, which the summary leaves out. The two list reads share one SELECT head and one
 * row mapper, tied together by column aliases. Caller values are bound, while the sort text is
 * joined into the statement and so passes through sortClause first.
 */
#include "data/local/daos/order_query_dao.h"

#include "foundation/utils/app_constants.h"
#include "data/local/daos/dao_reads.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"

using DaoReads::intOf;
using DaoReads::optionalInt;
using DaoReads::optionalText;
using DaoReads::textOf;

namespace {

// Left joins keep an order whose customer or payment method row is missing. The text ends in a
// space because the WHERE part is appended directly.
const QString kListSelect =
    QStringLiteral("SELECT orders.id AS id, orders.number AS number, orders.total AS total, "
                   "orders.status AS status, orders.created_at AS created_at, "
                   "orders.order_type AS order_type, orders.payment_method AS payment_method, "
                   "COALESCE(spm.label, orders.payment_method) AS payment_label, "
                   "customers.name AS customer_name "
                   "FROM orders "
                   "LEFT JOIN customers ON customers.id = orders.customer "
                   "LEFT JOIN setting_payment_methods spm ON spm.name = orders.payment_method ");

// The arguments stand in the order of the "?" marks in sql; a condition added to one side needs
// its value added to the other at the same point.
struct WhereClause
{
    QString sql;
    SqlArgs args;
};

// Two statuses and a payment method, for example, give five marks, bound as status, status, from,
// to, method.
WhereClause orderFilter(const OrderListFilter &filter, const std::optional<QString> &branch)
{
    WhereClause where;
    // An empty list gives "IN ()", which SQLite reads as matching nothing.
    where.sql = QStringLiteral("WHERE orders.is_deleted = 0 AND orders.status IN (")
                + sqlPlaceholders(filter.statuses.size())
                + QStringLiteral(") AND orders.created_at BETWEEN ? AND ? ");
    where.args = sqlTextArgs(filter.statuses);
    where.args << filter.from << filter.to;
    // A payment method or order type that is present but "" still filters, on orders storing "";
    // only none drops the condition. The branch below treats both alike.
    if (filter.paymentMethod) {
        where.sql += QStringLiteral("AND orders.payment_method = ? ");
        where.args << *filter.paymentMethod;
    }
    if (filter.orderType) {
        where.sql += QStringLiteral("AND orders.order_type = ? ");
        where.args << *filter.orderType;
    }
    if (branch && !branch->isEmpty()) {
        where.sql += QStringLiteral("AND orders.branch = ? ");
        where.args << *branch;
    }
    // An empty search matches every order, so it adds no condition (and no customers join).
    const QString search = filter.search.trimmed();
    // This condition names customers.name, so a statement using it must join customers whenever
    // the trimmed search is not empty.
    if (!search.isEmpty()) {
        const QString pattern = QLatin1Char('%') + search + QLatin1Char('%');
        where.sql +=
            QStringLiteral("AND (orders.number LIKE ? OR IFNULL(customers.name,'') LIKE ?) ");
        where.args << pattern << pattern;
    }
    return where;
}

// Reads by the aliases of kListSelect, so an alias is changed in both places. The optional fields
// keep NULL apart from "" or 0.
OrderListRow listRow(const ResultRow &row)
{
    return OrderListRow{
        .id = textOf(row, "id"),
        .number = textOf(row, "number"),
        .total = intOf(row, "total"),
        .status = optionalText(row, "status"),
        .createdAt = optionalInt(row, "created_at"),
        .orderType = optionalText(row, "order_type"),
        .paymentMethod = optionalText(row, "payment_method"),
        .paymentLabel = optionalText(row, "payment_label"),
        .customerName = optionalText(row, "customer_name"),
    };
}

QList<OrderListRow> listRows(const QList<ResultRow> &rows)
{
    QList<OrderListRow> out;
    out.reserve(rows.size());
    for (const ResultRow &row : rows)
        out << listRow(row);
    return out;
}

} // namespace

OrderQueryDao::OrderQueryDao(DatabaseContext &db)
    : m_db(db)
{}

// ORDER BY text cannot be a bound parameter, hence the whitelist. The comparison is exact:
// "orders.total desc" in lower case falls back to newest first.
QString OrderQueryDao::sortClause(const QString &sort)
{
    for (const QLatin1StringView allowed : {OrderSort::NewestFirst, OrderSort::OldestFirst,
                                            OrderSort::TotalDesc, OrderSort::TotalAsc}) {
        if (sort == allowed)
            return allowed;
    }
    return OrderSort::NewestFirst;
}

QList<OrderListRow> OrderQueryDao::orderList(const OrderListFilter &filter, const QString &sort,
                                             int limit, int offset,
                                             const std::optional<QString> &branch) const
{
    // The limit and offset marks come last in the statement, so their values are appended after
    // the filter's. Limit 20 with offset 40 reads rows 41 to 60.
    WhereClause where = orderFilter(filter, branch);
    // The id breaks ties of equal times or totals, so OFFSET pages neither repeat nor skip.
    const QString sql = kListSelect + where.sql + QStringLiteral("ORDER BY ") + sortClause(sort)
                        + QStringLiteral(", orders.id LIMIT ? OFFSET ?");
    where.args << limit << offset;
    return listRows(m_db.connection().select(sql, where.args));
}

OrderListSummary OrderQueryDao::orderSummary(const OrderListFilter &filter) const
{
    const WhereClause where = orderFilter(filter, std::nullopt);
    // Must use the same emptiness test as orderFilter: with a search and no join, the WHERE would
    // name a table the statement lacks.
    const QString from = filter.search.trimmed().isEmpty()
                             ? QStringLiteral("FROM orders ")
                             : QStringLiteral("FROM orders LEFT JOIN customers ON customers.id = "
                                              "orders.customer ");
    const QString sql =
        QStringLiteral("SELECT COUNT(orders.id) AS cnt, COALESCE(SUM(orders.total),0) AS total ")
        + from + where.sql;
    // An aggregate without GROUP BY gives one row even when no order matches; SUM is NULL then,
    // and COALESCE makes it 0.
    const std::optional<ResultRow> row = m_db.connection().selectOne(sql, where.args);
    if (!row)
        return {};
    return {intOf(*row, "cnt"), intOf(*row, "total")};
}

// Unpaged, so a customer's whole completed history is loaded. Among equal times the higher rowid
// comes first.
QList<OrderListRow> OrderQueryDao::ordersByCustomer(const QString &customerId) const
{
    const QString sql = kListSelect
                        + QStringLiteral("WHERE orders.status = ? AND orders.is_deleted = 0 "
                                         "AND orders.customer = ? "
                                         "ORDER BY orders.created_at DESC, orders.rowid DESC");
    return listRows(m_db.connection().select(sql, {DocStatus::Completed, customerId}));
}

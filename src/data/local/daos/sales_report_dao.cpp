/*
 * Builds the SQL of the sales figures from shared text fragments, runs it on the context's
 * connection and copies the result rows into plain structs. The range fragments carry two
 * positional placeholders, from and to, so the values a method binds must follow the order in
 * which its fragments are joined. Product and category figures sum the order lines per product
 * first and join names afterwards; time, label and customer figures group the orders directly.
 * Nothing is cached between calls, and no method depends on another having run.
 */
#include "data/local/daos/sales_report_dao.h"

#include "data/local/daos/dao_reads.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"

using DaoReads::intOf;
using DaoReads::textOf;

namespace {

// Completed, live orders of the range; the alias o is used throughout.
const QString kOrdersWhere = QStringLiteral(
    "WHERE o.status = 'Completed' AND o.is_deleted = 0 AND o.created_at BETWEEN ? AND ? ");
// Constants of one source file are initialised in the order they are defined, so the pieces a
// constant is joined from have to stay above it. The pieces end in a space because the next one is
// appended directly.
const QString kOrdersInRange = QStringLiteral("FROM orders o ") + kOrdersWhere;

// Live lines of those orders.
const QString kLinesInRange =
    QStringLiteral("FROM order_items oi JOIN orders o ON o.id = oi.\"orders\" ");
// Tests the deletion flag of the order and of the line, since either can be removed alone. It
// brings its own pair of placeholders: a statement that also holds kOrdersWhere binds from and to
// twice.
const QString kLinesWhere =
    QStringLiteral("WHERE o.status = 'Completed' AND o.is_deleted = 0 AND oi.is_deleted = 0 "
                   "AND o.created_at BETWEEN ? AND ? ");

// The labels of the payment and order-type breakdowns.
const QString kPaymentLabel =
    QStringLiteral("CASE WHEN o.payment_method IS NULL OR o.payment_method = '' "
                   "THEN 'Lainnya' ELSE o.payment_method END");
// The branches are tried in order, so a stored type wins over the table: 'Takeaway' with a table
// stays 'Takeaway', an empty type with a table becomes 'DineIn', and an empty type without one
// becomes 'Lainnya'.
const QString kOrderTypeLabel =
    QStringLiteral("CASE WHEN o.order_type IS NOT NULL AND o.order_type != '' THEN o.order_type "
                   "WHEN o.dining_table IS NOT NULL THEN 'DineIn' ELSE 'Lainnya' END");

// Lines summed per product first, so that the product look-up runs once per product rather
// than once per line: the range's live lines as g (product, qty, revenue, cogs).
const QString kPerProduct =
    QStringLiteral("WITH g AS MATERIALIZED (SELECT oi.product AS product, "
                   "COALESCE(SUM(oi.qty),0) AS qty, COALESCE(SUM(oi.subtotal),0) AS revenue, "
                   "COALESCE(SUM(oi.total_cost),0) AS cogs ")
    + kLinesInRange + kLinesWhere + QStringLiteral("GROUP BY oi.product) ");

// The products of g with the largest `column` above 0, at most the bound limit, ties in product
// id order, with their names (product, name, qty, revenue). The names are looked up for these
// rows only, after the ranking: a month holds thousands of products.
QString topOfGroups(const char *column)
{
    // The column name is pasted into the SQL as text, so it must be a column of g and not outside
    // input. For "qty" the inner part reads WHERE qty > 0 ORDER BY qty DESC, product LIMIT ?. That
    // order only decides which rows survive the limit; the join gives no order of its own, so
    // callers sort again. The join does not test is_deleted, so a product deleted later keeps its
    // name here.
    return QStringLiteral("SELECT t.product AS product, COALESCE(p.name, '(tanpa nama)') AS name, "
                          "t.qty AS qty, t.revenue AS revenue FROM (SELECT * FROM g WHERE %1 > 0 "
                          "ORDER BY %1 DESC, product LIMIT ?) t "
                          "LEFT JOIN products p ON p.id = t.product")
        .arg(QLatin1StringView(column));
}

QString topProductsSql(const char *column)
{
    // Here arg() applies to the last literal alone, because a member call binds tighter than +.
    // The outer sort repeats the ranking of topOfGroups, and product stays usable as tie-breaker
    // although it is not selected.
    return kPerProduct + QStringLiteral("SELECT name, qty, revenue FROM (") + topOfGroups(column)
           + QStringLiteral(") ORDER BY %1 DESC, product").arg(QLatin1StringView(column));
}

QList<ProductSalesRow> productRows(const QList<ResultRow> &rows)
{
    QList<ProductSalesRow> out;
    for (const ResultRow &row : rows)
        out << ProductSalesRow{textOf(row, "name"), intOf(row, "qty"), intOf(row, "revenue")};
    return out;
}

// Sales of the range per slot of local time: field is the strftime field that numbers the
// slot ("%w" weekday, "%H" hour); Row is {slot, netto, cnt}.
template<typename Row>
QList<Row> salesPerSlot(DatabaseConnection &db, const char *field, qint64 from, qint64 to)
{
    // strftime returns text such as "09"; the cast turns it into 9, which fits the integer field
    // and sorts as a number. Slots without orders produce no row, so the list can have gaps.
    const QString sql =
        QStringLiteral("SELECT CAST(strftime('") + QLatin1StringView(field)
        + QStringLiteral("', o.created_at, 'unixepoch', 'localtime') AS INTEGER) AS slot, "
                         "COALESCE(SUM(o.total),0) AS netto, COUNT(*) AS cnt ")
        + kOrdersInRange + QStringLiteral("GROUP BY slot ORDER BY slot ASC");
    QList<Row> out;
    for (const ResultRow &row : db.select(sql, {from, to}))
        out << Row{int(intOf(row, "slot")), intOf(row, "netto"), intOf(row, "cnt")};
    return out;
}

// Sales of the range per label (one of the labels above), the largest total first; Row is
// {label, total, cnt}.
template<typename Row>
QList<Row> salesPerLabel(DatabaseConnection &db, const QString &label, qint64 from, qint64 to)
{
    // Grouped by position: the label is a whole CASE expression.
    const QString sql = QStringLiteral("SELECT ") + label
                        + QStringLiteral(" AS label, COALESCE(SUM(o.total),0) AS total, "
                                         "COUNT(*) AS cnt ")
                        + kOrdersInRange + QStringLiteral("GROUP BY 1 ORDER BY total DESC");
    QList<Row> out;
    // Filled by position: a Row type must declare label, total, cnt in this order. Total and cnt
    // are both qint64, so swapping them in the struct would still compile and mix up the figures.
    for (const ResultRow &row : db.select(sql, {from, to}))
        out << Row{textOf(row, "label"), intOf(row, "total"), intOf(row, "cnt")};
    return out;
}

} // namespace

// Keeps a reference only, so the context must outlive this object.
SalesReportDao::SalesReportDao(DatabaseContext &db)
    : m_db(db)
{}

// The two sides are aggregated separately and then paired, one row each. Joining orders to their
// lines before summing would count an order once per line: a total of 100 with three lines would
// add 300 to netto.
SalesSummary SalesReportDao::salesSummary(qint64 from, qint64 to) const
{
    // One pass over the orders and one over their lines instead of one per figure.
    const QString sql = QStringLiteral("SELECT h.netto AS netto, h.bruto AS bruto, "
                                       "h.discount AS discount, h.cnt AS cnt, "
                                       "l.cogs AS cogs, l.qty AS qty "
                                       "FROM (SELECT COALESCE(SUM(o.total),0) AS netto, "
                                       "COALESCE(SUM(o.subtotal),0) AS bruto, "
                                       "COALESCE(SUM(o.discount_amount),0) AS discount, "
                                       "COUNT(*) AS cnt ")
                        + kOrdersInRange
                        + QStringLiteral(") h, (SELECT COALESCE(SUM(oi.total_cost),0) AS cogs, "
                                         "COALESCE(SUM(oi.qty),0) AS qty ")
                        + kLinesInRange + kLinesWhere + QStringLiteral(") l");
    // The placeholders are positional, so the range is bound once for the orders and once for the
    // lines.
    const std::optional<ResultRow> row = m_db.connection().selectOne(sql, {from, to, from, to});
    if (!row)
        return {};
    return {intOf(*row, "netto"), intOf(*row, "bruto"), intOf(*row, "discount"),
            intOf(*row, "cnt"),   intOf(*row, "cogs"),  intOf(*row, "qty")};
}

QList<SalesDayRow> SalesReportDao::salesTrend(qint64 from, qint64 to) const
{
    // created_at is read as seconds since the Unix epoch and compared unconverted with from and
    // to, so the range must be in seconds too. The shift to local time comes before the cut to a
    // date: a sale at 23:30 UTC counts for the next day in a zone seven hours ahead.
    const QString sql = QStringLiteral("SELECT date(o.created_at, 'unixepoch', 'localtime') "
                                       "AS day, COALESCE(SUM(o.total),0) AS netto, "
                                       "COUNT(*) AS cnt ")
                        + kOrdersInRange + QStringLiteral("GROUP BY day ORDER BY day ASC");
    QList<SalesDayRow> out;
    for (const ResultRow &row : m_db.connection().select(sql, {from, to}))
        out << SalesDayRow{textOf(row, "day"), intOf(row, "netto"), intOf(row, "cnt")};
    return out;
}

QList<SalesWeekdayRow> SalesReportDao::salesByWeekday(qint64 from, qint64 to) const
{
    // Merges equal weekdays of the whole range, so 14 days still give at most seven rows.
    return salesPerSlot<SalesWeekdayRow>(m_db.connection(), "%w", from, to);
}

QList<SalesHourRow> SalesReportDao::salesByHour(qint64 from, qint64 to) const
{
    return salesPerSlot<SalesHourRow>(m_db.connection(), "%H", from, to);
}

QList<CategorySalesRow> SalesReportDao::salesByCategory(qint64 from, qint64 to) const
{
    // Groups by the category id, not by its name. Products without a category and lines without a
    // product row share the NULL group, while an id that has no category row forms a group of its
    // own, so the label "(Tanpa kategori)" can appear more than once.
    const QString sql = kPerProduct
                        + QStringLiteral("SELECT COALESCE(c.name, '(Tanpa kategori)') AS name, "
                                         "COALESCE(SUM(g.revenue),0) AS revenue, "
                                         "COALESCE(SUM(g.qty),0) AS qty FROM g "
                                         "LEFT JOIN products p ON p.id = g.product "
                                         "LEFT JOIN categories c ON c.id = p.category "
                                         "GROUP BY p.category ORDER BY revenue DESC");
    QList<CategorySalesRow> out;
    // CategorySalesRow takes revenue before qty, the reverse of ProductSalesRow.
    for (const ResultRow &row : m_db.connection().select(sql, {from, to}))
        out << CategorySalesRow{textOf(row, "name"), intOf(row, "revenue"), intOf(row, "qty")};
    return out;
}

QString SalesReportDao::topProductsQuery()
{
    // topProducts runs this very text, which keeps a plan examined through it true to the real
    // query.
    return topProductsSql("qty");
}

QList<ProductSalesRow> SalesReportDao::topProducts(qint64 from, qint64 to, int limit) const
{
    // The limit is bound last because its placeholder follows the range in the text.
    return productRows(m_db.connection().select(topProductsQuery(), {from, to, limit}));
}

QList<ProductSalesRow> SalesReportDao::topProductsByRevenue(qint64 from, qint64 to) const
{
    return productRows(m_db.connection().select(topProductsSql("revenue"), {from, to, 8}));
}

QList<CustomerSalesRow> SalesReportDao::topCustomers(qint64 from, qint64 to,
                                                     std::optional<int> limit) const
{
    // LIMIT -1 is SQLite's "no limit".
    const QString sql = QStringLiteral("SELECT COALESCE(c.name, 'Umum') AS name, COUNT(*) AS cnt, "
                                       "COALESCE(SUM(o.total),0) AS total "
                                       "FROM orders o LEFT JOIN customers c ON c.id = o.customer ")
                        + kOrdersWhere
                        + QStringLiteral("GROUP BY o.customer ORDER BY total DESC LIMIT ?");
    QList<CustomerSalesRow> out;
    // Orders without a customer form one group; customer ids without a row keep separate groups,
    // so "Umum" can occur several times. Equal totals come in no fixed order.
    for (const ResultRow &row : m_db.connection().select(sql, {from, to, limit.value_or(-1)}))
        out << CustomerSalesRow{textOf(row, "name"), intOf(row, "cnt"), intOf(row, "total")};
    return out;
}

QList<OrderTypeSalesRow> SalesReportDao::orderTypeBreakdown(qint64 from, qint64 to) const
{
    return salesPerLabel<OrderTypeSalesRow>(m_db.connection(), kOrderTypeLabel, from, to);
}

QList<PaymentSalesRow> SalesReportDao::paymentBreakdown(qint64 from, qint64 to) const
{
    return salesPerLabel<PaymentSalesRow>(m_db.connection(), kPaymentLabel, from, to);
}

EntityCounts SalesReportDao::entityCounts() const
{
    // Takes no range and binds nothing: these are the current numbers of records, not sales.
    const std::optional<ResultRow> row = m_db.connection().selectOne(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM products WHERE is_deleted=0) AS products, "
                       "(SELECT COUNT(*) FROM customers WHERE is_deleted=0) AS customers, "
                       "(SELECT COUNT(*) FROM items WHERE is_deleted=0) AS items"));
    if (!row)
        return {};
    return {intOf(*row, "products"), intOf(*row, "customers"), intOf(*row, "items")};
}

QList<SalesSlotRow> SalesReportDao::salesBySlot(qint64 from, qint64 to) const
{
    // The local day and hour are read once per quarter hour of sales rather than once per order:
    // zone offsets and their changes fall on quarter hours, so all orders of one quarter share a
    // slot. A quarter whose first and last order still land in different slots (a zone off the
    // quarter hour) is read order by order.
    const QString slotOf = QStringLiteral("strftime('%Y-%m-%d %H', %1, 'unixepoch', 'localtime')");
    // k numbers the quarter hours: 1800 to 2699 seconds all give 2. If its first and last order
    // fall in the same hour, as at 09:46 and 09:58, the quarter's sums are used as they are. With
    // orders at 09:55 and 10:03 the slots differ, and the second branch reads the orders between
    // lo and hi again. The two conditions exclude each other, so no order counts twice. lo and hi
    // already lie inside the range, so it is bound once. CROSS JOIN makes SQLite keep s as the
    // outer loop.
    const QString sql =
        QStringLiteral("WITH q AS MATERIALIZED (SELECT o.created_at / 900 AS k, "
                       "MIN(o.created_at) AS lo, MAX(o.created_at) AS hi, "
                       "SUM(o.total) AS netto, SUM(o.discount_amount) AS discount, "
                       "COUNT(*) AS cnt ")
        + kOrdersInRange
        + QStringLiteral("GROUP BY k), s AS MATERIALIZED (SELECT lo, hi, %1 AS slot, "
                         "CASE WHEN hi = lo THEN %1 ELSE %2 END AS last, netto, discount, cnt "
                         "FROM q) "
                         "SELECT slot, COALESCE(SUM(netto),0) AS netto, "
                         "COALESCE(SUM(discount),0) AS discount, SUM(cnt) AS cnt FROM ("
                         "SELECT slot, netto, discount, cnt FROM s WHERE slot = last "
                         "UNION ALL SELECT %3, o.total, o.discount_amount, 1 "
                         "FROM s CROSS JOIN orders o WHERE s.slot != s.last "
                         "AND o.status = 'Completed' AND o.is_deleted = 0 "
                         "AND o.created_at BETWEEN s.lo AND s.hi) "
                         "GROUP BY slot ORDER BY slot ASC")
              .arg(slotOf.arg(QStringLiteral("lo")), slotOf.arg(QStringLiteral("hi")),
                   slotOf.arg(QStringLiteral("o.created_at")));
    QList<SalesSlotRow> out;
    for (const ResultRow &row : m_db.connection().select(sql, {from, to})) {
        // The text has the form "yyyy-MM-dd HH": the first 10 characters are the day, and what
        // follows the space at index 10 is the hour, so "09" becomes 9.
        const QString slot = textOf(row, "slot");
        out << SalesSlotRow{slot.left(10), slot.mid(11).toInt(), intOf(row, "netto"),
                            intOf(row, "discount"), intOf(row, "cnt")};
    }
    return out;
}

QList<SalesChannelRow> SalesReportDao::salesByChannel(qint64 from, qint64 to) const
{
    // Groups by the pair of labels, so summing the rows over one label gives the breakdown by the
    // other.
    const QString sql = QStringLiteral("SELECT ") + kPaymentLabel + QStringLiteral(" AS method, ")
                        + kOrderTypeLabel
                        + QStringLiteral(" AS order_type, COALESCE(SUM(o.total),0) AS total, "
                                         "COUNT(*) AS cnt ")
                        + kOrdersInRange + QStringLiteral("GROUP BY 1, 2");
    QList<SalesChannelRow> out;
    for (const ResultRow &row : m_db.connection().select(sql, {from, to})) {
        out << SalesChannelRow{textOf(row, "method"), textOf(row, "order_type"),
                               intOf(row, "total"), intOf(row, "cnt")};
    }
    return out;
}

QList<ProductCategorySalesRow> SalesReportDao::productSales(qint64 from, qint64 to) const
{
    const QString sql =
        QStringLiteral("SELECT COALESCE(p.name, '(tanpa nama)') AS name, p.category AS category, "
                       "COALESCE(c.name, '(Tanpa kategori)') AS category_name, g.qty AS qty, "
                       "g.revenue AS revenue, g.cogs AS cogs FROM ("
                       "SELECT oi.product AS product, COALESCE(SUM(oi.qty),0) AS qty, "
                       "COALESCE(SUM(oi.subtotal),0) AS revenue, "
                       "COALESCE(SUM(oi.total_cost),0) AS cogs ")
        + kLinesInRange + kLinesWhere
        + QStringLiteral("GROUP BY oi.product) g LEFT JOIN products p ON p.id = g.product "
                         "LEFT JOIN categories c ON c.id = p.category");
    QList<ProductCategorySalesRow> out;
    for (const ResultRow &row : m_db.connection().select(sql, {from, to})) {
        ProductCategorySalesRow line;
        line.name = textOf(row, "name");
        // The id is selected without a COALESCE, unlike the names, so it is NULL when the product
        // row is missing or has no category. Grouping must use this id: different ids can share
        // the label "(Tanpa kategori)".
        line.category = DaoReads::optionalText(row.value(QStringLiteral("category")));
        line.categoryName = textOf(row, "category_name");
        line.qty = intOf(row, "qty");
        line.revenue = intOf(row, "revenue");
        line.cogs = intOf(row, "cogs");
        out << line;
    }
    return out;
}

ProductRanking SalesReportDao::productRanking(qint64 from, qint64 to, int limit) const
{
    // One grouping of the lines, ranked four ways; k1..k3 order each part as the report ranks it.
    const QString top = QStringLiteral("SELECT %1 AS part, name, qty, revenue, 0 AS cogs, "
                                       "-%2 AS k1, 0 AS k2, product AS k3 FROM (%3) ");
    // Four selects share one column layout, and part tells their rows apart. The sort is
    // ascending, so k1 holds the negated figure: quantities 12 and 5 become -12 and -5, and 12
    // comes first. For categories with equal revenue, k2 puts a group holding lines without a
    // product first, then k3 compares the lowest product id. ORDER BY 1, 6, 7, 8 means part, k1,
    // k2, k3, so adding or moving a column requires renumbering it.
    const QString sql =
        kPerProduct
        + QStringLiteral("SELECT 0 AS part, NULL AS name, COALESCE(SUM(qty),0) AS qty, "
                         "0 AS revenue, COALESCE(SUM(cogs),0) AS cogs, 0 AS k1, 0 AS k2, "
                         "NULL AS k3 FROM g UNION ALL ")
        + top.arg(QStringLiteral("1"), QStringLiteral("qty"), topOfGroups("qty"))
        + QStringLiteral("UNION ALL ")
        + top.arg(QStringLiteral("2"), QStringLiteral("revenue"), topOfGroups("revenue"))
        + QStringLiteral("UNION ALL SELECT 3, COALESCE(c.name, '(Tanpa kategori)'), "
                         "SUM(g.qty), SUM(g.revenue), 0, -SUM(g.revenue), "
                         "-MAX(g.product IS NULL), MIN(g.product) FROM g "
                         "LEFT JOIN products p ON p.id = g.product "
                         "LEFT JOIN categories c ON c.id = p.category GROUP BY p.category "
                         "ORDER BY 1, 6, 7, 8");
    ProductRanking out;
    // The range is bound once, for g, which the four parts share; each top list then takes its own
    // limit.
    for (const ResultRow &row : m_db.connection().select(sql, {from, to, limit, limit})) {
        // Rows arrive sorted within their part, so appending keeps the ranking. Part 0 is a single
        // row summed over the whole of g, including products that the top lists drop for a figure
        // of 0 or less.
        switch (intOf(row, "part")) {
        case 0:
            out.qty = intOf(row, "qty");
            out.cogs = intOf(row, "cogs");
            break;
        case 1:
            out.byQty << ProductSalesRow{textOf(row, "name"), intOf(row, "qty"),
                                         intOf(row, "revenue")};
            break;
        case 2:
            out.byRevenue << ProductSalesRow{textOf(row, "name"), intOf(row, "qty"),
                                             intOf(row, "revenue")};
            break;
        default:
            out.categories << CategorySalesRow{textOf(row, "name"), intOf(row, "revenue"),
                                               intOf(row, "qty")};
        }
    }
    return out;
}

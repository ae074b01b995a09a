/*
 * Builds the home dashboard's data from two sources that fill the same struct: the local DAOs, and
 * cloud rows fetched through the read API and added up in memory. Both loads first take a Window,
 * which fixes today and the range, then gather summaries, sums per day for the trend, payments,
 * products and low stock. Helpers at the top hold the sorting, cutting and placeholder rules, so
 * both sources rank products and low stock alike. A cloud load runs inside a read session, on a
 * temporary repository bound to that session.
 */
#include "application/home/data/dashboard_repository.h"

#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/sales_report_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/sync_mappers.h"
#include "application/reports/data/cloud_rows.h"
#include "application/reports/data/report_repository.h"
#include "application/reports/data/reports_cloud_repository.h"
#include "domain/reports/report_ranking.h"
#include "domain/reports/sales_trend.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace {

using CloudRows::at;
using CloudRows::createdAt;
using CloudRows::number;
using CloudRows::relationKey;
using CloudRows::textOf;

const QString kOrders = QString(Collection::Orders);
const QString kOrderItems = QString(Collection::OrderItems);
const QString kLainnya = QStringLiteral("Lainnya");

// Leaves out rows whose is_deleted is true. Orders and their lines do not use it here; their
// filters come from ReportsCloudRepository.
const Json kLive = Json{{"is_deleted", {{"_neq", true}}}};

// Length of the range in days, today included. Everything other than Month gets 7.
int dayCount(ReportRange range)
{
    return range == ReportRange::Month ? 30 : 7;
}

// The dashboard's windows, from one reading of the clock. Days are calendar days of the local
// date: stepping 24-hour spans would repeat or lose a day across a daylight-saving change.
struct Window
{
    QDate today;
    QDate first;
    qint64 todayFrom = 0;
    qint64 todayTo = 0;
    qint64 rangeFrom = 0;

    explicit Window(ReportRange range)
    {
        // All bounds below derive from this one value, so a load that runs across midnight still
        // uses the same day for its summaries, queries and trend.
        const QDateTime now = DateX::fromUnix(Clock::nowUnix());
        today = now.date();
        // Both ends count, hence the minus one: with 7 days and today 10 March, first is 4 March
        // and the trend has seven points.
        first = today.addDays(-(dayCount(range) - 1));
        todayFrom = DateX::startOfDay(now);
        todayTo = DateX::endOfDay(now);
        rangeFrom = first.startOfDay().toSecsSinceEpoch();
    }

    // Walks the days from first to today and looks up each sum by dayKey. A day without sales is
    // missing from byDay and value() then gives 0, so the list has no gaps. Keys outside the
    // window are ignored, and a key in another format than dayKey's would leave its day at 0.
    [[nodiscard]] QList<Home::DailyPoint> trend(const QHash<QString, qint64> &byDay) const
    {
        QList<Home::DailyPoint> points;
        for (QDate day = first; day <= today; day = day.addDays(1))
            points << Home::DailyPoint{day.startOfDay(),
                                       byDay.value(DashboardRepository::dayKey(day))};
        return points;
    }
};

QList<Home::LowStockItem> lowestFirst(QList<Home::LowStockItem> items)
{
    // A stable sort, so items with equal balances keep the order in which they came.
    std::stable_sort(items.begin(), items.end(),
                     [](const Home::LowStockItem &a, const Home::LowStockItem &b) {
                         return a.balance < b.balance;
                     });
    return items;
}

// Most sold first, cut to the dashboard's list.
QList<Home::ProductSales> mostSold(QList<Home::ProductSales> products)
{
    products = Reports::largestFirst(std::move(products), &Home::ProductSales::qty);
    // The check is needed because resize would also lengthen a shorter list, filling it with
    // nameless products of quantity 0.
    if (products.size() > Home::TopProductsLimit)
        products.resize(Home::TopProductsLimit);
    return products;
}

// The local load turns a missing product name into empty text first, so missing and empty names
// both end as "-".
Home::LowStockItem lowStockItem(const QString &productName, const QString &itemName, qint64 balance)
{
    return {productName.isEmpty() ? QStringLiteral("-") : productName, itemName, balance};
}

} // namespace

DashboardRepository::DashboardRepository(std::shared_ptr<const SalesReportDao> orders,
                                         std::shared_ptr<const StatementDao> statements,
                                         std::shared_ptr<const StockDao> stock,
                                         std::shared_ptr<const ReportRepository> reports)
    : m_orders(std::move(orders))
    , m_statements(std::move(statements))
    , m_stock(std::move(stock))
    , m_reports(std::move(reports))
{}

QString DashboardRepository::dayKey(const QDate &day)
{
    return Reports::dayKey(day);
}

// Today's summary comes ready from the report repository, while the range's is summed here from
// the same rows that feed the trend and the product list.
Home::DashboardData DashboardRepository::load(ReportRange range) const
{
    const Window window(range);
    Home::DashboardData data;
    data.todaySummary = m_reports->summary(window.todayFrom, window.todayTo);
    data.cashBankTotal = m_statements->totalCashBank();
    data.counts = m_orders->entityCounts();

    // The range is read once over its orders (summary and trend) and once over its lines
    // (summary and top products): walking a month's lines is the costly part of the load.
    QHash<QString, qint64> byDay;
    for (const SalesSlotRow &row : m_orders->salesBySlot(window.rangeFrom, window.todayTo)) {
        data.rangeSummary.netto += row.netto;
        data.rangeSummary.discount += row.discount;
        data.rangeSummary.count += row.cnt;
        // Rows that share a day add up; a new key starts at 0. The row's day text must have the
        // form dayKey gives, since the trend looks it up that way.
        byDay[row.day] += row.netto;
    }
    data.trend = window.trend(byDay);

    QList<Home::ProductSales> sold;
    for (const ProductCategorySalesRow &row :
         m_orders->productSales(window.rangeFrom, window.todayTo)) {
        // Cost and quantity take in each row, also those the product list skips, so the summary
        // can cover more than the products shown.
        data.rangeSummary.cogs += row.cogs;
        data.rangeSummary.qty += row.qty;
        if (row.qty > 0)
            sold << Home::ProductSales{row.name, row.qty, row.revenue};
    }
    data.topProducts = mostSold(std::move(sold));

    // The slices keep the order in which the DAO returns its rows; nothing sorts them here.
    for (const PaymentSalesRow &row : m_orders->paymentBreakdown(window.rangeFrom, window.todayTo))
        data.payments << Home::PaymentSlice{row.method, row.total, row.cnt};

    // With the limit at 5, items with balances 6, 5, -2 and none leave 5 and -2, and lowestFirst
    // then puts -2 in front.
    QList<Home::LowStockItem> low;
    for (const ItemBalanceRow &row : m_stock->itemBalances()) {
        // An item that never moved is not running out: it is not stocked at all.
        if (!row.balance || *row.balance > Home::LowStockLimit)
            continue;
        low << lowStockItem(row.productName.value_or(QString()), row.itemName.value_or(QString()),
                            *row.balance);
    }
    data.lowStock = lowestFirst(std::move(low));
    return data;
}

// Holds the API by reference, so the API must outlive this object.
DashboardCloudRepository::DashboardCloudRepository(CloudReadApi &api,
                                                   std::optional<QString> branchId)
    : m_api(api)
    , m_branchId(std::move(branchId))
{}

Home::DashboardData DashboardCloudRepository::load(ReportRange range) const
{
    // The temporary repository reads through the session instead of m_api and lives only for this
    // call. Calling loadInSession on this object would send its reads past the session.
    return CloudReadApi::withReadSession(m_api, [this, range](CloudReadApi &session) {
        return DashboardCloudRepository(session, m_branchId).loadInSession(range);
    });
}

// A missing branch id and an empty one mean the same: the filter goes out unchanged. That is why
// callers can build their clause with value_or(QString()): a clause holding an empty id is dropped
// here. With a branch id, both conditions must hold.
Json DashboardCloudRepository::withBranch(const Json &filter, const Json &branchClause) const
{
    if (!m_branchId || m_branchId->isEmpty())
        return filter;
    return Json{{"_and", Json::array({filter, branchClause})}};
}

QList<Json> DashboardCloudRepository::completedOrders(qint64 from, qint64 to) const
{
    const Json branch = Json{{"branch", {{"_eq", m_branchId.value_or(QString())}}}};
    return m_api.list(
        kOrders, QStringLiteral("id,total,subtotal,discount_amount,payment_method,created_at"),
        withBranch(ReportsCloudRepository::completedInRange(from, to), branch), QString(), -1, 0);
}

// The orders serve only to save a request when there are none. Which lines come back depends on
// the bounds and the branch, so the caller must pass the same bounds it gave completedOrders.
QList<Json> DashboardCloudRepository::linesOf(const QList<Json> &orders, qint64 from,
                                              qint64 to) const
{
    if (orders.isEmpty())
        return {};
    // Through the order relation rather than a list of order ids: the same rows, and a request
    // whose size does not grow with the number of orders.
    const Json branch = Json{{"orders", {{"branch", {{"_eq", m_branchId.value_or(QString())}}}}}};
    return m_api.list(
        kOrderItems, QStringLiteral("product.id,product.name,qty,subtotal,total_cost"),
        withBranch(ReportsCloudRepository::orderItemsInRange(from, to), branch), QString(), -1, 0);
}

// Asks for one group per distinct amount instead of one row per statement, then multiplies each
// amount by the group's row count. Three statements of 50000 and one of -20000 arrive as two
// groups and give 150000 - 20000 = 130000. Deleted statements and those without an account do not
// count.
qint64 DashboardCloudRepository::cashBankTotal() const
{
    const Json filter = Json{{"_and", Json::array({kLive, Json{{"account", {{"_nnull", true}}}}})}};
    const Json branch = Json{{"branch", {{"_eq", m_branchId.value_or(QString())}}}};
    qint64 total = 0;
    for (const Json &group :
         m_api.aggregate(QString(Collection::AccountStatements), withBranch(filter, branch),
                         {QStringLiteral("amount")}))
        total += number(group, "amount") * SyncMappers::moneyToInt(at(group, {"count", "id"}));
    return total;
}

// Sends one request per collection, without a branch clause. An answer without rows counts as 0,
// since first() must not be called on an empty list.
EntityCounts DashboardCloudRepository::counts() const
{
    const auto countOf = [this](const QString &collection) -> qint64 {
        const QList<Json> rows = m_api.aggregate(collection, kLive);
        return rows.isEmpty() ? 0 : SyncMappers::moneyToInt(at(rows.first(), {"count", "id"}));
    };
    return {countOf(QString(Collection::Products)), countOf(QString(Collection::Customers)),
            countOf(QString(Collection::Items))};
}

// Reads the live items with stock enabled, then the stock rows grouped by item and quantity. The
// final loop runs over the items, not the balances, so stock of deleted or unstocked items stays
// out and ties keep the order of the item list.
QList<Home::LowStockItem> DashboardCloudRepository::lowStock() const
{
    const QList<Json> items =
        m_api.list(QString(Collection::Items), QStringLiteral("id,name,product.name"),
                   Json{{"_and", Json::array({kLive, Json{{"stock_enabled", {{"_eq", true}}}}})}},
                   QString(), -1, 0);
    if (items.isEmpty())
        return {};
    const Json branch = Json{{"branch", {{"_eq", m_branchId.value_or(QString())}}}};
    QHash<QString, qint64> balances;
    for (const Json &group : m_api.aggregate(QString(Collection::Stocks), withBranch(kLive, branch),
                                             {QStringLiteral("item"), QStringLiteral("qty")})) {
        const QString item = relationKey(group, "item");
        if (item.isEmpty())
            continue;
        // An item has one group per distinct quantity, so its parts must add up: two rows of 10
        // and three of -6 give 20 - 18 = 2, which is within the limit.
        balances[item] +=
            number(group, "qty") * SyncMappers::moneyToInt(at(group, {"count", "id"}));
    }
    QList<Home::LowStockItem> low;
    for (const Json &item : items) {
        const auto balance = balances.constFind(textOf(at(item, {"id"})));
        // An item without a stock group is skipped, as in the local load, while one whose rows add
        // up to 0 is listed.
        if (balance == balances.cend() || *balance > Home::LowStockLimit)
            continue;
        low << lowStockItem(textOf(at(item, {"product", "name"})), textOf(at(item, {"name"})),
                            *balance);
    }
    return lowestFirst(std::move(low));
}

namespace {

// Takes netto, discount and count from the orders, but cost and quantity from the lines. An order
// with three lines thus adds its total once, not three times. Empty lists give zeros.
Reports::SalesSummary summaryOf(const QList<Json> &orders, const QList<Json> &lines)
{
    Reports::SalesSummary summary;
    for (const Json &order : orders) {
        summary.netto += number(order, "total");
        summary.discount += number(order, "discount_amount");
        summary.count += 1;
    }
    for (const Json &line : lines) {
        summary.cogs += number(line, "total_cost");
        summary.qty += number(line, "qty");
    }
    return summary;
}

} // namespace

Home::DashboardData DashboardCloudRepository::loadInSession(ReportRange range) const
{
    const Window window(range);
    // Today is read on its own although the range ends with it: the fields requested for a line
    // hold neither a time nor an order id, so today's lines could not be picked out of the
    // range's.
    const QList<Json> todayOrders = completedOrders(window.todayFrom, window.todayTo);
    const QList<Json> todayLines = linesOf(todayOrders, window.todayFrom, window.todayTo);
    const QList<Json> orders = completedOrders(window.rangeFrom, window.todayTo);
    const QList<Json> lines = linesOf(orders, window.rangeFrom, window.todayTo);

    Home::DashboardData data;
    data.todaySummary = summaryOf(todayOrders, todayLines);
    data.rangeSummary = summaryOf(orders, lines);
    data.cashBankTotal = cashBankTotal();
    data.counts = counts();

    QHash<QString, qint64> byDay;
    Reports::Totals<Home::PaymentSlice> payments;
    for (const Json &order : orders) {
        const qint64 total = number(order, "total");
        // An unreadable time reads as the epoch, which no trend day matches.
        byDay[DashboardRepository::dayKey(createdAt(order).date())] += total;
        QString method = textOf(at(order, {"payment_method"}));
        if (method.isEmpty())
            method = kLainnya;
        // The method text is both the key and the name a new slice starts with, so all orders
        // without a method gather in one slice.
        Home::PaymentSlice &slice = payments.at(method, {method});
        slice.total += total;
        slice.count += 1;
    }
    data.trend = window.trend(byDay);
    data.payments = Reports::largestFirst(std::move(payments.lines), &Home::PaymentSlice::total);

    Reports::Totals<Home::ProductSales> products;
    for (const Json &line : lines) {
        // Lines are grouped by the product relation's key, not by name, so two products of the
        // same name stay apart. The name comes from the first line that has one.
        Home::ProductSales &product = products.at(relationKey(line, "product"), {});
        if (product.name.isEmpty())
            product.name = textOf(at(line, {"product", "name"}));
        product.qty += number(line, "qty");
        product.revenue += number(line, "subtotal");
    }
    QList<Home::ProductSales> top;
    for (Home::ProductSales &product : products.lines) {
        // Judged after all lines are summed: a product with lines of 3 and -3 ends at 0 and drops
        // out.
        if (product.qty < 1)
            continue;
        if (product.name.isEmpty())
            product.name = QStringLiteral("(tanpa nama)");
        top << product;
    }
    data.topProducts = mostSold(std::move(top));

    data.lowStock = lowStock();
    return data;
}

/*
 * Turns raw cloud rows into the report structures: the methods compose Json filters, list() adds
 * the branch limit and fetches, and the rows are summed in memory. summary() supplies the
 * completed-order figures that salesReport() takes for two windows and financeReport() takes for
 * its gross profit. Grouped figures collect in Totals and are put in order at the end. Nothing is
 * cached, so every call reads again and the parts of one report come from separate reads. The
 * reader is held by reference and must outlive the object.
 */
#include "application/reports/data/reports_cloud_repository.h"

#include "foundation/utils/date_x.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/sync/sync_mappers.h"
#include "application/reports/data/cloud_rows.h"
#include "domain/reports/report_period.h"
#include "domain/reports/report_ranking.h"
#include "domain/reports/sales_trend.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <initializer_list>
#include <utility>

namespace {

using CloudRows::at;
using CloudRows::createdAt;
using CloudRows::number;
using CloudRows::relationKey;
using CloudRows::textOf;
using Reports::largestFirst;
using Reports::topOf;
using Reports::Totals;

const QString kOrders = QString(Collection::Orders);
const QString kOrderItems = QString(Collection::OrderItems);
const QString kStocks = QString(Collection::Stocks);

const Json kLive = Json{{"is_deleted", {{"_neq", true}}}};
// The same conditions as seen from an order line, through its "orders" relation. A line can be
// live while its order is deleted or not completed, so the line's own flag is not enough.
const Json kOrderLive = Json{{"orders", {{"is_deleted", {{"_neq", true}}}}}};
const Json kOrderCompleted = Json{{"orders", {{"status", {{"_eq", "Completed"}}}}}};
const Json kCompleted = Json{{"status", {{"_eq", "Completed"}}}};
const Json kHasAccount = Json{{"account", {{"_nnull", true}}}};

Json between(qint64 from, qint64 to)
{
    return Json{
        {"_between", Json::array({SyncMappers::unixToIso(from), SyncMappers::unixToIso(to)})}};
}

Json allOf(std::initializer_list<Json> clauses)
{
    // Starting from an explicit array keeps the value under "_and" an array even for a single
    // clause.
    Json list = Json::array();
    for (const Json &clause : clauses)
        list.push_back(clause);
    return Json{{"_and", std::move(list)}};
}

// Groups by the customer's key, not the name, so two customers who share a name stay on separate
// lines. The name is overwritten by each order, so the last one read is shown. A negative limit
// keeps every line.
QList<Reports::CustomerLine> customerLines(const QList<Json> &orders, qsizetype limit)
{
    Totals<Reports::CustomerLine> customers;
    for (const Json &order : orders) {
        Reports::CustomerLine &line = customers.at(relationKey(order, "customer"), {});
        const QString name = textOf(at(order, {"customer", "name"}));
        line.name = name.isEmpty() ? QStringLiteral("Umum") : name;
        line.count += 1;
        line.total += number(order, "total");
    }
    QList<Reports::CustomerLine> lines =
        largestFirst(std::move(customers.lines), &Reports::CustomerLine::total);
    // Cut only after sorting, so the lines dropped are the smallest totals.
    if (limit >= 0 && lines.size() > limit)
        lines.resize(limit);
    return lines;
}

} // namespace

// Without a branchId no branch clause is ever added; an empty optional therefore means all
// branches, not none.
ReportsCloudRepository::ReportsCloudRepository(CloudReadApi &api, std::optional<QString> branchId,
                                               bool includeCosts)
    : m_api(api)
    , m_branchId(std::move(branchId))
    , m_includeCosts(includeCosts)
{}

Json ReportsCloudRepository::completedInRange(qint64 from, qint64 to)
{
    return allOf({kLive, kCompleted, Json{{"created_at", between(from, to)}}});
}

Json ReportsCloudRepository::orderItemsInRange(qint64 from, qint64 to)
{
    // The date tested is the order's, not the line's, so a line falls in the same window as the
    // order that completedInRange() counts.
    return allOf({kLive, kOrderLive, kOrderCompleted,
                  Json{{"orders", {{"created_at", between(from, to)}}}}});
}

QList<Json> ReportsCloudRepository::list(const QString &collection, const QString &fields,
                                         const Json &filter) const
{
    // The caller's filter and the branch clause sit side by side under "_and", so the branch can
    // only narrow the result, never replace a condition.
    Json clauses = Json::array({filter});
    if (m_branchId) {
        // Orders and stock rows carry the branch themselves, while order lines reach it through
        // their order. Other collections are read with the caller's filter alone.
        if (collection == kOrders || collection == kStocks)
            clauses.push_back(Json{{"branch", {{"_eq", *m_branchId}}}});
        else if (collection == kOrderItems)
            clauses.push_back(Json{{"orders", {{"branch", {{"_eq", *m_branchId}}}}}});
    }
    return m_api.list(collection, fields, Json{{"_and", clauses}}, QString(), -1, 0);
}

// Money and the order count come from the orders, quantity and cost from their lines. Adding
// quantities in the first loop would need the lines nested in each order; counting orders in the
// second would count an order once per line.
Reports::SalesSummary ReportsCloudRepository::summary(qint64 from, qint64 to) const
{
    Reports::SalesSummary summary;
    for (const Json &order : list(kOrders, QStringLiteral("total,subtotal,discount_amount"),
                                  completedInRange(from, to))) {
        summary.netto += number(order, "total");
        summary.discount += number(order, "discount_amount");
        summary.count += 1;
    }
    for (const Json &line : list(
             kOrderItems, m_includeCosts ? QStringLiteral("total_cost,qty") : QStringLiteral("qty"),
             orderItemsInRange(from, to))) {
        if (m_includeCosts)
            summary.cogs += number(line, "total_cost");
        summary.qty += number(line, "qty");
    }
    return summary;
}

Reports::SalesReport ReportsCloudRepository::salesReport(const ReportPeriod &period) const
{
    const qint64 from = period.from;
    const qint64 to = period.to;
    Reports::SalesReport report;
    report.summary = summary(from, to);
    // The same calculation over the preceding window, so both summaries follow identical rules and
    // can be compared.
    report.previous = summary(period.previousFrom(), period.previousTo());

    // One read feeds the trend, hours, weekdays, payments, order types and top customers, hence
    // the customer fields in the list. Dropping a field here empties the figure built on it.
    const QList<Json> orders =
        list(kOrders,
             QStringLiteral("total,created_at,payment_method,order_type,dining_table,customer.id,"
                            "customer.name"),
             completedInRange(from, to));
    QHash<QString, Reports::DayTotals> byDay;
    // QMap iterates by ascending key, so the buckets come out in order of hour and weekday without
    // a sort. An hour or weekday without orders gets no bucket.
    QMap<int, qint64> hours;
    QMap<int, qint64> weekdays;
    Totals<Reports::PaymentSlice> payments;
    Totals<Reports::OrderTypeSlice> orderTypes;
    for (const Json &order : orders) {
        const qint64 total = number(order, "total");
        const QDateTime when = createdAt(order);
        Reports::DayTotals &day = byDay[Reports::dayKey(when.date())];
        day.netto += total;
        day.count += 1;
        hours[when.time().hour()] += total;
        // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves Monday to
        // Saturday as 1 to 6.
        weekdays[when.date().dayOfWeek() % 7] += total;

        QString method = textOf(at(order, {"payment_method"}));
        if (method.isEmpty())
            method = QStringLiteral("Lainnya");
        Reports::PaymentSlice &payment = payments.at(method, {method});
        payment.total += total;
        payment.count += 1;

        QString type = textOf(at(order, {"order_type"}));
        // An order without a type is told by its table: with one it counts as "DineIn", together
        // with the orders that say so themselves, and without one as "Lainnya".
        if (type.isEmpty())
            type = at(order, {"dining_table"}).is_null() ? QStringLiteral("Lainnya")
                                                         : QStringLiteral("DineIn");
        Reports::OrderTypeSlice &slice = orderTypes.at(type, {type});
        slice.total += total;
        slice.count += 1;
    }
    Reports::SalesTrend trend = Reports::buildTrend(byDay, from, to);
    report.trend = std::move(trend.points);
    report.trendMonthly = trend.monthly;
    for (auto it = hours.cbegin(); it != hours.cend(); ++it)
        report.hours << Reports::HourBucket{it.key(), it.value()};
    for (auto it = weekdays.cbegin(); it != weekdays.cend(); ++it)
        report.weekdays << Reports::WeekdayBucket{it.key(), it.value()};
    report.payments = largestFirst(std::move(payments.lines), &Reports::PaymentSlice::total);
    report.orderTypes = largestFirst(std::move(orderTypes.lines), &Reports::OrderTypeSlice::total);
    report.topCustomers = customerLines(orders, Reports::TopLimit);

    Totals<Reports::ProductLine> products;
    Totals<Reports::CategoryLine> categories;
    for (const Json &line :
         list(kOrderItems,
              QStringLiteral("qty,subtotal,product.id,product.name,product.category.name"),
              orderItemsInRange(from, to))) {
        const qint64 qty = number(line, "qty");
        const qint64 revenue = number(line, "subtotal");
        // Keyed by product, so lines of one product add up even if their names differ; the last
        // name read is shown.
        Reports::ProductLine &product = products.at(relationKey(line, "product"), {});
        const QString name = textOf(at(line, {"product", "name"}));
        product.name = name.isEmpty() ? QStringLiteral("(tanpa nama)") : name;
        product.qty += qty;
        product.revenue += revenue;
        // By name: the cloud rows carry no category id.
        QString categoryName = textOf(at(line, {"product", "category", "name"}));
        if (categoryName.isEmpty())
            categoryName = QStringLiteral("(Tanpa kategori)");
        // With the name as key, categories of the same name merge into one line, and so do all
        // lines without a category name.
        Reports::CategoryLine &category = categories.at(categoryName, {categoryName});
        category.qty += qty;
        category.revenue += revenue;
    }
    // The lines are passed without a move because both rankings need them: one by quantity, one by
    // revenue.
    report.topProducts = topOf(products.lines, &Reports::ProductLine::qty);
    report.topProductsByRevenue = topOf(products.lines, &Reports::ProductLine::revenue);
    report.categories = largestFirst(std::move(categories.lines), &Reports::CategoryLine::revenue);
    return report;
}

// Splits the statements by sign. Amounts of 500, -200 marked "Manual" and -100 give cashIn 500,
// cashOut 300 and manualExpense 200: outgoing sums are kept positive, and manual expense is a part
// of cashOut, not an addition to it.
Reports::FinanceReport ReportsCloudRepository::financeReport(const ReportPeriod &period) const
{
    Reports::FinanceReport report;
    for (const Json &row :
         list(QString(Collection::AccountStatements), QStringLiteral("amount,entity"),
              allOf({kLive, kHasAccount, Json{{"created_at", between(period.from, period.to)}}}))) {
        const qint64 amount = number(row, "amount");
        if (amount > 0) {
            report.cashIn += amount;
        } else if (amount < 0) {
            report.cashOut -= amount;
            if (textOf(at(row, {"entity"})) == QStringLiteral("Manual"))
                report.manualExpense -= amount;
        }
    }
    // No date clause here: the balance is the sum of every live statement with an account,
    // whatever the period.
    for (const Json &row : list(QString(Collection::AccountStatements), QStringLiteral("amount"),
                                allOf({kLive, kHasAccount})))
        report.totalCashBank += number(row, "amount");
    report.grossProfit = summary(period.from, period.to).grossProfit();
    return report;
}

Reports::StockReport ReportsCloudRepository::stockReport(const ReportPeriod &period) const
{
    const QList<Json> items = list(QString(Collection::Items),
                                   m_includeCosts ? QStringLiteral("id,name,cost,product.name")
                                                  : QStringLiteral("id,name,product.name"),
                                   allOf({kLive, Json{{"stock_enabled", {{"_eq", true}}}}}));
    // An item can have several stock rows; its balance is their sum, so 4 and -1 give 3. Rows
    // without an item are left out.
    QHash<QString, qint64> balances;
    for (const Json &row : list(kStocks, QStringLiteral("qty,item.id"), kLive)) {
        const QString item = relationKey(row, "item");
        if (!item.isEmpty())
            balances[item] += number(row, "qty");
    }
    // Items with at least one live line in a completed order of the period. A set is enough, since
    // only whether an item sold matters, not how often.
    QSet<QString> sold;
    for (const Json &row :
         list(kOrderItems, QStringLiteral("item.id"),
              allOf({kLive, kOrderLive, kOrderCompleted, Json{{"item", {{"_nnull", true}}}},
                     Json{{"orders", {{"created_at", between(period.from, period.to)}}}}})))
        sold.insert(relationKey(row, "item"));

    Reports::StockReport report;
    for (const Json &item : items) {
        const QString id = relationKey(item, "id");
        const auto balance = balances.constFind(id);
        // An item with no stock row at all is left out of every figure, whereas one whose rows add
        // up to 0 is counted and is low on stock.
        if (balance == balances.cend())
            continue;
        report.itemCount += 1;
        // Zero and negative balances count as low too, and a negative one also reduces the stock
        // value below.
        if (*balance <= 5)
            report.lowStock += 1;
        if (m_includeCosts)
            report.stockValue += *balance * number(item, "cost");
        // Dead stock needs something on hand: an unsold item with a balance of 0 or less is not
        // listed.
        if (*balance > 0 && !sold.contains(id)) {
            const QString product = textOf(at(item, {"product", "name"}));
            report.deadStock << Reports::DeadStockLine{product.isEmpty() ? QStringLiteral("-")
                                                                         : product,
                                                       textOf(at(item, {"name"})), *balance};
        }
    }
    report.deadStock = largestFirst(std::move(report.deadStock), &Reports::DeadStockLine::balance);
    return report;
}

Reports::PurchaseReport ReportsCloudRepository::purchaseReport(const ReportPeriod &period) const
{
    Reports::PurchaseReport report;
    Totals<Reports::SupplierLine> suppliers;
    for (const Json &row :
         list(QString(Collection::Purchase), QStringLiteral("supplier_name,total,status"),
              allOf({kLive, kCompleted, Json{{"created_at", between(period.from, period.to)}}}))) {
        const qint64 total = number(row, "total");
        report.total += total;
        report.count += 1;
        const QString name = textOf(at(row, {"supplier_name"}));
        // Suppliers are told apart by name only, so purchases without a name share one line.
        Reports::SupplierLine &supplier = suppliers.at(name, {name});
        supplier.count += 1;
        supplier.total += total;
    }
    report.bySupplier = largestFirst(std::move(suppliers.lines), &Reports::SupplierLine::total);
    // Only the supplier list is shortened; total and count above already cover every purchase of
    // the period.
    if (report.bySupplier.size() > Reports::TopLimit)
        report.bySupplier.resize(Reports::TopLimit);
    return report;
}

QList<Reports::CustomerLine>
ReportsCloudRepository::topCustomersAll(const ReportPeriod &period) const
{
    return customerLines(list(kOrders, QStringLiteral("total,customer.id,customer.name"),
                              completedInRange(period.from, period.to)),
                         -1);
}

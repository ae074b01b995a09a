/*
 * Builds the sales, finance, stock and purchase reports from rows the DAOs return for a period.
 * The sales report does the real folding: one pass over the hourly rows feeds the totals, the
 * trend and the hour and weekday buckets, and a second splits the sales by payment and order type.
 * The other reports mostly copy DAO figures into report types. The repository keeps no state
 * besides its shared DAOs, so each call reads afresh.
 */
#include "application/reports/data/report_repository.h"

#include "data/local/daos/purchase_dao.h"
#include "data/local/daos/sales_report_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_dao.h"
#include "domain/reports/report_period.h"
#include "domain/reports/report_ranking.h"
#include "domain/reports/sales_trend.h"

#include <QDate>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <utility>

namespace {

using Reports::largestFirst;
using Reports::Totals;
constexpr int kTopLimit = Reports::TopLimit;

Reports::SalesSummary summaryOf(const ::SalesSummary &row)
{
    return {.netto = row.netto,
            .discount = row.discount,
            .count = row.cnt,
            .cogs = row.cogs,
            .qty = row.qty};
}

QList<Reports::CustomerLine> customerLines(const QList<CustomerSalesRow> &rows)
{
    QList<Reports::CustomerLine> out;
    out.reserve(rows.size());
    for (const CustomerSalesRow &row : rows)
        out << Reports::CustomerLine{row.name, row.cnt, row.total};
    return out;
}

} // namespace

ReportRepository::ReportRepository(std::shared_ptr<const SalesReportDao> sales,
                                   std::shared_ptr<const StatementDao> statements,
                                   std::shared_ptr<const StockDao> stock,
                                   std::shared_ptr<const PurchaseDao> purchases)
    : m_sales(std::move(sales))
    , m_statements(std::move(statements))
    , m_stock(std::move(stock))
    , m_purchases(std::move(purchases))
{}

Reports::SalesSummary ReportRepository::summary(qint64 from, qint64 to) const
{
    return summaryOf(m_sales->salesSummary(from, to));
}

Reports::SalesReport ReportRepository::salesReport(const ReportPeriod &period) const
{
    // Five reads where the figures share a scan: one over the orders by local hour, one over
    // them by payment and order type, one over the sold lines by product, the customers, and
    // the previous window's summary.
    const qint64 from = period.from;
    const qint64 to = period.to;
    Reports::SalesReport report;

    // Each slot row is added to several groupings at once. Rows for one day with 100 at hour 9 and
    // 50 at hour 10 give that day 150, hour 9 100 and hour 10 50.
    QHash<QString, Reports::DayTotals> byDay;
    // QMap keeps its keys ascending, so the buckets below come out in order without a sort. An
    // hour or weekday without a row gets no bucket.
    QMap<int, qint64> hours;
    QMap<int, qint64> weekdays;
    for (const SalesSlotRow &row : m_sales->salesBySlot(from, to)) {
        report.summary.netto += row.netto;
        report.summary.discount += row.discount;
        report.summary.count += row.cnt;
        Reports::DayTotals &day = byDay[row.day];
        day.netto += row.netto;
        day.count += row.cnt;
        hours[row.hour] += row.netto;
        // Qt numbers Monday 1 to Sunday 7; the modulo turns Sunday into 0 and leaves Monday to
        // Saturday as 1 to 6. The day text has to be an ISO date for this to work.
        weekdays[QDate::fromString(row.day, Qt::ISODate).dayOfWeek() % 7] += row.netto;
    }
    Reports::SalesTrend trend = Reports::buildTrend(byDay, from, to);
    report.trend = std::move(trend.points);
    report.trendMonthly = trend.monthly;
    for (auto it = hours.cbegin(); it != hours.cend(); ++it)
        report.hours << Reports::HourBucket{it.key(), it.value()};
    for (auto it = weekdays.cbegin(); it != weekdays.cend(); ++it)
        report.weekdays << Reports::WeekdayBucket{it.key(), it.value()};

    // Each row belongs to one method and one order type and is added to both. Rows (A, X, 100) and
    // (A, Y, 40) give method A 140, type X 100 and type Y 40, so both splits add up to the same
    // total.
    Totals<Reports::PaymentSlice> payments;
    Totals<Reports::OrderTypeSlice> orderTypes;
    for (const SalesChannelRow &row : m_sales->salesByChannel(from, to)) {
        Reports::PaymentSlice &payment = payments.at(row.method, {row.method});
        payment.total += row.total;
        payment.count += row.cnt;
        Reports::OrderTypeSlice &type = orderTypes.at(row.orderType, {row.orderType});
        type.total += row.total;
        type.count += row.cnt;
    }
    // Sorting waits until the loop is done, because the totals it compares keep growing until the
    // last row.
    report.payments = largestFirst(payments.lines, &Reports::PaymentSlice::total);
    report.orderTypes = largestFirst(orderTypes.lines, &Reports::OrderTypeSlice::total);

    const ProductRanking ranking = m_sales->productRanking(from, to, kTopLimit);
    // The slot rows carry neither cost nor quantity, so these two come from the sold lines. The
    // summary is complete only from here on; a profit taken from it earlier would miss the cost.
    report.summary.cogs += ranking.cogs;
    report.summary.qty += ranking.qty;
    const auto productLines = [](const QList<ProductSalesRow> &rows) {
        QList<Reports::ProductLine> out;
        for (const ProductSalesRow &row : rows)
            out << Reports::ProductLine{row.name, row.qty, row.revenue};
        return out;
    };
    report.topProducts = productLines(ranking.byQty);
    report.topProductsByRevenue = productLines(ranking.byRevenue);
    for (const CategorySalesRow &row : ranking.categories)
        report.categories << Reports::CategoryLine{row.name, row.qty, row.revenue};

    report.topCustomers = customerLines(m_sales->topCustomers(from, to, kTopLimit));
    // The previous window needs only its totals, so it takes the single summary query instead of
    // the folding above.
    report.previous = summary(period.previousFrom(), period.previousTo());
    return report;
}

Reports::FinanceReport ReportRepository::financeReport(const ReportPeriod &period) const
{
    const StatementDao::CashFlow flow = m_statements->cashFlow(period.from, period.to);
    Reports::FinanceReport report;
    report.cashIn = flow.income;
    report.cashOut = flow.expense;
    report.manualExpense = m_statements->manualExpense(period.from, period.to);
    // Takes no period: this figure does not change with the window chosen, unlike the cash flow
    // beside it.
    report.totalCashBank = m_statements->totalCashBank();
    // Gross profit comes from the sales summary, not from the account statements that supply the
    // other figures here.
    report.grossProfit = summary(period.from, period.to).grossProfit();
    return report;
}

Reports::StockReport ReportRepository::stockReport(const ReportPeriod &period) const
{
    // Value, item count and low stock are read without a period; the window only decides which
    // rows count as dead stock.
    const StockValueSummary value = m_stock->stockValue();
    Reports::StockReport report;
    report.stockValue = value.value;
    report.itemCount = value.items;
    report.lowStock = value.low;
    for (const DeadStockRow &row : m_stock->deadStock(period.from, period.to)) {
        // A missing product name shows as "-", while a missing item name stays empty.
        report.deadStock << Reports::DeadStockLine{row.productName.value_or(QStringLiteral("-")),
                                                   row.itemName.value_or(QString()), row.balance};
    }
    return report;
}

Reports::PurchaseReport ReportRepository::purchaseReport(const ReportPeriod &period) const
{
    // Total and suppliers are two queries, so both must be given the same window for the supplier
    // lines to match the total.
    const PurchaseDao::Totals totals = m_purchases->purchaseSummary(period.from, period.to);
    Reports::PurchaseReport report;
    report.total = totals.total;
    report.count = totals.cnt;
    for (const PurchaseDao::SupplierTotal &row :
         m_purchases->purchaseBySupplier(period.from, period.to))
        report.bySupplier << Reports::SupplierLine{row.name, row.cnt, row.total};
    return report;
}

QList<Reports::CustomerLine> ReportRepository::topCustomersAll(const ReportPeriod &period) const
{
    // Leaves out the limit that salesReport passes for its short list.
    return customerLines(m_sales->topCustomers(period.from, period.to));
}

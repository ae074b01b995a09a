/*
 * Turns the rows of the sales, statement, stock and purchase DAOs into the report types of the
 * Reports namespace. Each report method takes a period, runs its queries one after another on the
 * calling thread and returns a plain value. Nothing is cached, and no transaction is opened here
 * around the queries of one report. The sales and finance reports share summary(), so both take
 * their sales figures from the same query.
 */
#include "features/reports/data/report_repository.h"

#include "data/local/daos/purchase_dao.h"
#include "data/local/daos/sales_report_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_dao.h"
#include "features/reports/domain/report_period.h"
#include "features/reports/domain/sales_trend.h"

#include <utility>

namespace {

// Caps the best-selling products and the customers in the sales report; the revenue ranking and
// topCustomersAll() do not pass it.
constexpr int kTopLimit = 8;

// The leading :: picks the DAO's row type, which has the same name as the report's. The designated
// initialisers must stay in the order in which the target declares its fields.
Reports::SalesSummary summaryOf(const ::SalesSummary &row)
{
    return {.netto = row.netto,
            .discount = row.discount,
            .count = row.cnt,
            .cogs = row.cogs,
            .qty = row.qty};
}

// Keeps the order of the rows, so the ranking is the one the query gave; no rows give an empty
// list.
QList<Reports::ProductLine> productLines(const QList<ProductSalesRow> &rows)
{
    QList<Reports::ProductLine> out;
    out.reserve(rows.size());
    for (const ProductSalesRow &row : rows)
        out << Reports::ProductLine{row.name, row.qty, row.revenue};
    return out;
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
    const qint64 from = period.from;
    const qint64 to = period.to;
    Reports::SalesReport report;
    report.summary = summary(from, to);
    // Only the totals are read for the previous period too; the breakdowns below cover the current
    // one alone.
    report.previous = summary(period.previousFrom(), period.previousTo());

    // Keyed by the day text of the query. Days without a row have no entry, which is why
    // buildTrend also gets the bounds of the period.
    QHash<QString, Reports::DayTotals> byDay;
    for (const SalesDayRow &row : m_sales->salesTrend(from, to))
        byDay.insert(row.day, {row.netto, row.cnt});
    // Not const, so that the points can be moved out instead of copied; the monthly flag is a
    // separate member and still valid afterwards.
    Reports::SalesTrend trend = Reports::buildTrend(byDay, from, to);
    report.trend = std::move(trend.points);
    report.trendMonthly = trend.monthly;

    for (const PaymentSalesRow &row : m_sales->paymentBreakdown(from, to))
        report.payments << Reports::PaymentSlice{row.method, row.total, row.cnt};
    for (const OrderTypeSalesRow &row : m_sales->orderTypeBreakdown(from, to))
        report.orderTypes << Reports::OrderTypeSlice{row.orderType, row.total, row.cnt};
    // Two rankings of products: this one is cut to kTopLimit, the next one by revenue leaves the
    // limit to the DAO.
    report.topProducts = productLines(m_sales->topProducts(from, to, kTopLimit));
    report.topProductsByRevenue = productLines(m_sales->topProductsByRevenue(from, to));
    for (const CategorySalesRow &row : m_sales->salesByCategory(from, to))
        report.categories << Reports::CategoryLine{row.name, row.qty, row.revenue};
    for (const SalesHourRow &row : m_sales->salesByHour(from, to))
        report.hours << Reports::HourBucket{row.hour, row.netto};
    for (const SalesWeekdayRow &row : m_sales->salesByWeekday(from, to))
        report.weekdays << Reports::WeekdayBucket{row.wd, row.netto};
    report.topCustomers = customerLines(m_sales->topCustomers(from, to, kTopLimit));
    return report;
}

Reports::FinanceReport ReportRepository::financeReport(const ReportPeriod &period) const
{
    const StatementDao::CashFlow flow = m_statements->cashFlow(period.from, period.to);
    Reports::FinanceReport report;
    report.cashIn = flow.income;
    report.cashOut = flow.expense;
    report.manualExpense = m_statements->manualExpense(period.from, period.to);
    // Takes no period: it is a balance, and stays the same whichever window is chosen, unlike the
    // flows above.
    report.totalCashBank = m_statements->totalCashBank();
    // Derived from the sales summary and not from the cash flow, so it agrees with the sales
    // report for the same period.
    report.grossProfit = summary(period.from, period.to).grossProfit();
    return report;
}

Reports::StockReport ReportRepository::stockReport(const ReportPeriod &period) const
{
    // Value, item count and low stock take no period; only the dead stock below depends on the
    // window.
    const StockValueSummary value = m_stock->stockValue();
    Reports::StockReport report;
    report.stockValue = value.value;
    report.itemCount = value.items;
    report.lowStock = value.low;
    for (const DeadStockRow &row : m_stock->deadStock(period.from, period.to)) {
        // A missing product name shows as a dash, while a missing item name becomes empty text. A
        // name that is present but empty stays empty.
        report.deadStock << Reports::DeadStockLine{row.productName.value_or(QStringLiteral("-")),
                                                   row.itemName.value_or(QString()), row.balance};
    }
    return report;
}

Reports::PurchaseReport ReportRepository::purchaseReport(const ReportPeriod &period) const
{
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
    // Leaves out the limit that salesReport() passes for its short list of customers.
    return customerLines(m_sales->topCustomers(period.from, period.to));
}

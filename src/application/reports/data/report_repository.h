#pragma once

#include "domain/reports/report_models.h"

#include <QList>

#include <memory>

class PurchaseDao;
class SalesReportDao;
class StatementDao;
class StockDao;
struct ReportPeriod;

// Builds every report from the local database with SQL aggregates. Sales, purchases and
// statements of every branch on the device count; only stock balances follow the stock branch.
// Blocking and stateless: call it off the GUI thread. A database error reaches the caller as is.
class ReportRepository final
{
public:
    ReportRepository(std::shared_ptr<const SalesReportDao> sales,
                     std::shared_ptr<const StatementDao> statements,
                     std::shared_ptr<const StockDao> stock,
                     std::shared_ptr<const PurchaseDao> purchases);

    // Completed orders created within [from, to].
    [[nodiscard]] Reports::SalesSummary summary(qint64 from, qint64 to) const;
    [[nodiscard]] Reports::SalesReport salesReport(const ReportPeriod &period) const;
    [[nodiscard]] Reports::FinanceReport financeReport(const ReportPeriod &period) const;
    [[nodiscard]] Reports::StockReport stockReport(const ReportPeriod &period) const;
    [[nodiscard]] Reports::PurchaseReport purchaseReport(const ReportPeriod &period) const;
    // Every customer of the period, largest total first.
    [[nodiscard]] QList<Reports::CustomerLine> topCustomersAll(const ReportPeriod &period) const;

private:
    std::shared_ptr<const SalesReportDao> m_sales;
    std::shared_ptr<const StatementDao> m_statements;
    std::shared_ptr<const StockDao> m_stock;
    std::shared_ptr<const PurchaseDao> m_purchases;
};

#pragma once

#include "application/home/data/dashboard_data.h"
#include "foundation/utils/json_fwd.h"
#include "domain/reports/report_period.h"

#include <QList>

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

class CloudReadApi;
class ReportRepository;
class SalesReportDao;
class StatementDao;
class StockDao;

// The home dashboard from the local database: every row the device holds counts, whichever
// branch is chosen (a shop that moved from Lite to Pro holds rows of no branch); only the stock
// balances follow the stock branch. Blocking: call it off the GUI thread.
class DashboardRepository final
{
public:
    DashboardRepository(std::shared_ptr<const SalesReportDao> orders,
                        std::shared_ptr<const StatementDao> statements,
                        std::shared_ptr<const StockDao> stock,
                        std::shared_ptr<const ReportRepository> reports);

    [[nodiscard]] Home::DashboardData load(ReportRange range) const;

    // The key of a local calendar day, "yyyy-MM-dd".
    [[nodiscard]] static QString dayKey(const QDate &day);

private:
    std::shared_ptr<const SalesReportDao> m_orders;
    std::shared_ptr<const StatementDao> m_statements;
    std::shared_ptr<const StockDao> m_stock;
    std::shared_ptr<const ReportRepository> m_reports;
};

// The home dashboard from the cloud rows, aggregated here. With a branch id, orders, statements
// and stock are limited to that branch; the counts never are. Blocking: call it off the GUI
// thread. A failed read reaches the caller unchanged.
class DashboardCloudRepository final
{
public:
    DashboardCloudRepository(CloudReadApi &api, std::optional<QString> branchId);

    // Runs every read inside one read session of the API.
    [[nodiscard]] Home::DashboardData load(ReportRange range) const;

private:
    [[nodiscard]] Home::DashboardData loadInSession(ReportRange range) const;
    [[nodiscard]] QList<Json> completedOrders(qint64 from, qint64 to) const;
    [[nodiscard]] QList<Json> linesOf(const QList<Json> &orders, qint64 from, qint64 to) const;
    [[nodiscard]] qint64 cashBankTotal() const;
    [[nodiscard]] EntityCounts counts() const;
    [[nodiscard]] QList<Home::LowStockItem> lowStock() const;
    // The caller's filter, joined with the branch clause when there is a branch id.
    [[nodiscard]] Json withBranch(const Json &filter, const Json &branchClause) const;

    CloudReadApi &m_api;
    std::optional<QString> m_branchId;
};

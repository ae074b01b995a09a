#include "application/reports/report_providers.h"

#include "foundation/models/staff_role.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/app_exception.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "application/reports/report_period_provider.h"
#include "application/reports/report_repository_provider.h"
#include "application/reports/data/report_repository.h"
#include "application/reports/data/reports_cloud_repository.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// What one report reads besides the window: the tables of the main database it is made of
// (a cloud read learns of a write from the mirror's commit to the same tables) and whether its
// figures follow the stock branch.
struct ReportReads
{
    QList<TableName> tables;
    bool followsStockBranch = false;
};

// One report provider: the same operation of the local and of the cloud builder, over the
// window the given period provider holds.
template<typename T, typename Period, typename Local, typename Cloud>
NotifierProvider<FutureNotifier<T>> reportProvider(const char *name, const Period &periodProvider,
                                                   ReportReads reads, Local local, Cloud cloud)
{
    return NotifierProvider<FutureNotifier<T>>(
        QString::fromLatin1(name),
        [&periodProvider, reads, local,
         cloud](ProviderRef &ref) -> std::shared_ptr<FutureNotifier<T>> {
            using State = AsyncValue<T>;
            readsTables(ref, reads.tables);
            const ReportPeriod period = ref.watch(periodProvider)->state();
            if (ref.watch(effectiveRoleProvider) == StaffRole::Owner) {
                const std::shared_ptr<CloudReadApi> api = ref.watch(cloudReadApiProvider);
                const bool online = ref.watch(isOnlineProvider);
                const std::shared_ptr<ReportRepository> repository =
                    ref.watch(reportRepositoryProvider);
                // Stock balances are read under the stock branch as it is at each statement.
                if (reads.followsStockBranch)
                    (void)ref.watch(stockBranchProvider);
                return readOnWorker<T>(ref, [api, online, repository, period, local, cloud] {
                    return cloudFirst(
                        api.get(),
                        [&](CloudReadApi &reader) {
                            return cloud(ReportsCloudRepository(reader, std::nullopt, true),
                                         period);
                        },
                        [&] { return local(*repository, period); }, online);
                });
            }
            std::optional<StaffReportSource> source;
            try {
                source = staffReports(ref);
            } catch (...) {
                return std::make_shared<FutureNotifier<T>>(
                    State::failure(std::current_exception()));
            }
            if (!source)
                return std::make_shared<FutureNotifier<T>>(State::loading());
            return readOnWorker<T>(ref, [source = *source, period, cloud] {
                return cloud(
                    ReportsCloudRepository(*source.api, source.branchId, source.includeCosts),
                    period);
            });
        },
        /*autoDispose=*/true);
}

constexpr TableName orders = Tables::Orders;
constexpr TableName orderItems = Tables::OrderItems;

// The sales report: the completed orders and their lines, with the names of their products,
// items, categories and customers.
ReportReads salesReads()
{
    return {{orders, orderItems, Tables::Products, Tables::Items, Tables::Categories,
             Tables::Customers}};
}

} // namespace

std::optional<StaffReportSource> staffReports(ProviderRef &ref)
{
    const std::shared_ptr<CloudReadApi> api = ref.watch(cloudReadApiProvider);
    if (!api)
        refuseStaffWithoutCloud(ref);
    const std::optional<QString> branch = settledStaffBranch(ref);
    if (!branch)
        return std::nullopt;
    const bool includeCosts = ref.watch(effectiveRoleProvider) == StaffRole::Admin;
    return StaffReportSource{api, *branch, includeCosts};
}

const NotifierProvider<FutureNotifier<Reports::SalesReport>> reportSalesProvider =
    reportProvider<Reports::SalesReport>(
        "reportSalesProvider", reportPeriodProvider, salesReads(),
        [](const ReportRepository &r, const ReportPeriod &p) { return r.salesReport(p); },
        [](const ReportsCloudRepository &r, const ReportPeriod &p) { return r.salesReport(p); });

const NotifierProvider<FutureNotifier<Reports::SalesReport>> todaySalesReportProvider =
    reportProvider<Reports::SalesReport>(
        "todaySalesReportProvider", todayPeriodProvider, salesReads(),
        [](const ReportRepository &r, const ReportPeriod &p) { return r.salesReport(p); },
        [](const ReportsCloudRepository &r, const ReportPeriod &p) { return r.salesReport(p); });

// The cash flow and expenses of the statements, the balance of every account, and the gross
// profit of the period's sales.
const NotifierProvider<FutureNotifier<Reports::FinanceReport>> reportFinanceProvider =
    reportProvider<Reports::FinanceReport>(
        "reportFinanceProvider", reportPeriodProvider,
        {{Tables::AccountStatements, Tables::Accounts, orders, orderItems}},
        [](const ReportRepository &r, const ReportPeriod &p) { return r.financeReport(p); },
        [](const ReportsCloudRepository &r, const ReportPeriod &p) { return r.financeReport(p); });

// The stock value and the items not sold in the period, under the stock branch.
const NotifierProvider<FutureNotifier<Reports::StockReport>> reportStockProvider =
    reportProvider<Reports::StockReport>(
        "reportStockProvider", reportPeriodProvider,
        {{Tables::Stocks, Tables::StockBalances, Tables::Items, Tables::Products, orders,
          orderItems},
         true},
        [](const ReportRepository &r, const ReportPeriod &p) { return r.stockReport(p); },
        [](const ReportsCloudRepository &r, const ReportPeriod &p) { return r.stockReport(p); });

const NotifierProvider<FutureNotifier<Reports::PurchaseReport>> reportPurchaseProvider =
    reportProvider<Reports::PurchaseReport>(
        "reportPurchaseProvider", reportPeriodProvider, {{Tables::Purchase}},
        [](const ReportRepository &r, const ReportPeriod &p) { return r.purchaseReport(p); },
        [](const ReportsCloudRepository &r, const ReportPeriod &p) { return r.purchaseReport(p); });

const NotifierProvider<FutureNotifier<QList<Reports::CustomerLine>>> reportAllCustomersProvider =
    reportProvider<QList<Reports::CustomerLine>>(
        "reportAllCustomersProvider", reportPeriodProvider, {{orders, Tables::Customers}},
        [](const ReportRepository &r, const ReportPeriod &p) { return r.topCustomersAll(p); },
        [](const ReportsCloudRepository &r, const ReportPeriod &p) {
            return r.topCustomersAll(p);
        });

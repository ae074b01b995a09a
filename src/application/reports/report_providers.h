#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "domain/reports/report_models.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class CloudReadApi;

// What a staff member's reports are read through: the cloud only, limited to their operational
// branch, with costs for an admin alone.
struct StaffReportSource
{
    std::shared_ptr<CloudReadApi> api;
    QString branchId;
    bool includeCosts = false;
};

// The staff member's report source once their branch is settled (settledStaffBranch), none
// until then. Throws as settledStaffBranch does, and as refuseStaffWithoutCloud does without a
// cloud read API.
[[nodiscard]] std::optional<StaffReportSource> staffReports(ProviderRef &ref);

// The reports of the chosen period. The owner reads the cloud while it holds the data and the
// device is online, else the local database; staff read the cloud only. Released when no screen
// watches them. Each follows the tables it is made of, and its scope: the role, the read API,
// the online state, the staff member's branch and, for stock, the stock branch.
extern const NotifierProvider<FutureNotifier<Reports::SalesReport>> reportSalesProvider;
// The sales report of today (todayPeriodProvider), whatever the report screens chose: the
// cashier's home.
extern const NotifierProvider<FutureNotifier<Reports::SalesReport>> todaySalesReportProvider;
extern const NotifierProvider<FutureNotifier<Reports::FinanceReport>> reportFinanceProvider;
extern const NotifierProvider<FutureNotifier<Reports::StockReport>> reportStockProvider;
extern const NotifierProvider<FutureNotifier<Reports::PurchaseReport>> reportPurchaseProvider;
// Every customer of the period, largest total first.
extern const NotifierProvider<FutureNotifier<QList<Reports::CustomerLine>>>
    reportAllCustomersProvider;

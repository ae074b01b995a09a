/*
 * Builds the home dashboard for a chosen range and branch, from the cloud first and the local
 * database otherwise. dashboardDataProvider collects its inputs by watching them, then hands
 * copies to a worker read. A change in an input rebuilds the provider and starts a new read, so a
 * running one is never altered midway.
 */
#include "application/home/dashboard_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/providers/table_watch.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/app_database.h"
#include "application/home/data/dashboard_repository.h"
#include "application/reports/report_period_provider.h"
#include "application/reports/report_repository_provider.h"

const Provider<std::shared_ptr<DashboardRepository>> dashboardRepositoryProvider(
    QStringLiteral("dashboardRepositoryProvider"), [](ProviderRef &ref) {
        // Shares ownership of the DAOs and the report repository, so a dashboard repository still
        // held by a worker keeps them alive.
        return std::make_shared<DashboardRepository>(
            ref.watch(salesReportDaoProvider), ref.watch(statementDaoProvider),
            ref.watch(stockDaoProvider), ref.watch(reportRepositoryProvider));
    });

const NotifierProvider<DashboardRangeNotifier> dashboardRangeProvider(
    QStringLiteral("dashboardRangeProvider"),
    [](ProviderRef &) { return std::make_shared<DashboardRangeNotifier>(ReportRange::Week); },
    /*autoDispose=*/true);

const ProviderFamily<std::shared_ptr<FutureNotifier<Home::DashboardData>>, std::optional<QString>>
    dashboardDataProvider(
        QStringLiteral("dashboardDataProvider"),
        [](ProviderRef &ref, const std::optional<QString> &branchId) {
            (void)ref.watch(syncRevisionProvider);
            // Names cloud collections, while readsTables below names local tables. The table list
            // is longer because it also covers order items, accounts, items, products, categories
            // and customers.
            followsCollections(ref,
                               {QString(Collection::Orders), QString(Collection::AccountStatements),
                                QString(Collection::Stocks)});
            // Picking another range changes this state and rebuilds the data for the new range.
            const ReportRange range = ref.watch(dashboardRangeProvider)->state();
            // "Today" and the range that ends today move on at local midnight.
            (void)ref.watch(todayPeriodProvider);
            const std::shared_ptr<CloudReadApi> api = ref.watch(cloudReadApiProvider);
            const bool online = ref.watch(isOnlineProvider);
            const std::shared_ptr<DashboardRepository> repository =
                ref.watch(dashboardRepositoryProvider);
            // The figures follow every commit to what they are made of: the seed after a
            // sign-in, a restore, the mirror (which brings the cloud's answer) and the shop's
            // own writes alike.
            readsTables(ref, {Tables::Orders, Tables::OrderItems, Tables::AccountStatements,
                              Tables::Accounts, Tables::Stocks, Tables::Items, Tables::Products,
                              Tables::Categories, Tables::Customers});
            // The lambda owns copies of the shared pointers, the range and the branch, so it stays
            // valid after this builder returns.
            return readOnWorker<Home::DashboardData>(
                ref, [api, online, repository, range, branchId] {
                    return cloudFirst(
                        api.get(),
                        [&](CloudReadApi &reader) {
                            // The cloud repository is a temporary made for this one load and takes
                            // the branch at construction. The local load below receives only the
                            // range, so its figures are not limited to the branch.
                            return DashboardCloudRepository(reader, branchId).load(range);
                        },
                        [&] { return repository->load(range); }, online);
                });
        },
        /*autoDispose=*/true);

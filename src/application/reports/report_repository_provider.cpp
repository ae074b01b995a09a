/*
 * Hands the watched data-access objects to one ReportRepository in the order its constructor takes
 * them: sales reports, statements, stock and purchases.
 */
#include "application/reports/report_repository_provider.h"

#include "application/core/database/database_providers.h"
#include "application/reports/data/report_repository.h"

const Provider<std::shared_ptr<ReportRepository>>
    reportRepositoryProvider(QStringLiteral("reportRepositoryProvider"), [](ProviderRef &ref) {
        return std::make_shared<ReportRepository>(
            ref.watch(salesReportDaoProvider), ref.watch(statementDaoProvider),
            ref.watch(stockDaoProvider), ref.watch(purchaseDaoProvider));
    });

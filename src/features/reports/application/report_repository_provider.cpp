/*
 * Builds the report repository on four DAOs; all are watched, so replacing one gives a new
 * repository instead of leaving the old DAO in use.
 */
#include "features/reports/application/report_repository_provider.h"

#include "core/providers/database_providers.h"
#include "features/reports/data/report_repository.h"

const Provider<std::shared_ptr<ReportRepository>>
    reportRepositoryProvider(QStringLiteral("reportRepositoryProvider"), [](ProviderRef &ref) {
        return std::make_shared<ReportRepository>(
            ref.watch(salesReportDaoProvider), ref.watch(statementDaoProvider),
            ref.watch(stockDaoProvider), ref.watch(purchaseDaoProvider));
    });

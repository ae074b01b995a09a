#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/async_value.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class DemoService;
class SeedService;
class SettingDao;
class ProductDao;
class CategoryDao;
class CustomerDao;
class SupplierDao;
class OrderDao;
class AccountDao;
class StockDao;
class PurchaseDao;
class ProductionDao;
class StatementDao;
class HelpDao;
class OrderAttachmentDao;
class JobDao;
class DiningTableDao;
class UnitDao;
class OrderQueryDao;
class SalesReportDao;

// The folder of the main and the sync database files (the application-support folder); throws
// AppException when the platform has none.
[[nodiscard]] QString databaseFolder();
// The look at the main database file that a start takes before anything opens it: the template
// goes in where "brindo.db" is missing, empty or without tables (an empty file is kept aside),
// then the file's integrity is checked. Gives the path of a damaged file, which is left as it
// is; throws AppException when the file cannot be prepared.
[[nodiscard]] std::optional<QString> damagedMainDatabase(const QString &folder);

// The main database, built on first read; its file opens at the first statement and closes when
// the provider is disposed. Stock queries follow stockBranchProvider as it is at each statement.
extern const Provider<std::shared_ptr<AppDatabase>> appDatabaseProvider;
// Each data-access object is the database's own instance.
extern const Provider<std::shared_ptr<SettingDao>> settingDaoProvider;
extern const Provider<std::shared_ptr<ProductDao>> productDaoProvider;
extern const Provider<std::shared_ptr<CategoryDao>> categoryDaoProvider;
extern const Provider<std::shared_ptr<CustomerDao>> customerDaoProvider;
extern const Provider<std::shared_ptr<SupplierDao>> supplierDaoProvider;
extern const Provider<std::shared_ptr<OrderDao>> orderDaoProvider;
extern const Provider<std::shared_ptr<AccountDao>> accountDaoProvider;
extern const Provider<std::shared_ptr<StockDao>> stockDaoProvider;
extern const Provider<std::shared_ptr<PurchaseDao>> purchaseDaoProvider;
extern const Provider<std::shared_ptr<ProductionDao>> productionDaoProvider;
extern const Provider<std::shared_ptr<StatementDao>> statementDaoProvider;
extern const Provider<std::shared_ptr<HelpDao>> helpDaoProvider;
extern const Provider<std::shared_ptr<OrderAttachmentDao>> orderAttachmentDaoProvider;
extern const Provider<std::shared_ptr<JobDao>> jobDaoProvider;
extern const Provider<std::shared_ptr<DiningTableDao>> diningTableDaoProvider;
extern const Provider<std::shared_ptr<UnitDao>> unitDaoProvider;
extern const Provider<std::shared_ptr<OrderQueryDao>> orderQueryDaoProvider;
extern const Provider<std::shared_ptr<SalesReportDao>> salesReportDaoProvider;
extern const Provider<std::shared_ptr<SeedService>> seedServiceProvider;
extern const Provider<std::shared_ptr<DemoService>> demoServiceProvider;

// The default-data seed, run when first watched and again after each invalidation.
class StartupNotifier final : public ValueNotifier<AsyncValue<bool>>
{
public:
    explicit StartupNotifier(std::shared_ptr<SeedService> seed);
};

extern const NotifierProvider<StartupNotifier> startupProvider;
// Runs the seed again, then invalidates startupProvider.
extern const Provider<std::function<QFuture<void>()>> refreshStartupDataProvider;

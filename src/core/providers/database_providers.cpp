/*
 * Opens the local database and hands out its data-access objects, the seed and demo services and
 * the startup seeding, each as a provider. The database provider is the root: the others watch it
 * directly or through the seed service, so a rebuilt database renews them all. Ownership runs the
 * other way, as each object keeps the database it refers to alive. The stock branch reaches the
 * statements through a locked snapshot, and the seed runs on a worker with its progress published
 * as an async value.
 */
#include "core/providers/database_providers.h"

#include "core/pro/app_mode_providers.h"
#include "core/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/local/app_support_folder.h"
#include "data/local/demo_service.h"
#include "data/local/open_connection.h"
#include "data/local/seed_service.h"
#include "data/local/daos/account_dao.h"
#include "data/local/daos/category_dao.h"
#include "data/local/daos/customer_dao.h"
#include "data/local/daos/dining_table_dao.h"
#include "data/local/daos/help_dao.h"
#include "data/local/daos/job_dao.h"
#include "data/local/daos/order_attachment_dao.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/product_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/purchase_dao.h"
#include "data/local/daos/sales_report_dao.h"
#include "data/local/daos/setting_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/daos/supplier_dao.h"
#include "data/local/daos/unit_dao.h"

#include <QDir>

#include <mutex>

namespace {

// The stock branch as last published on the GUI thread; statements read it from their worker.
class BranchSnapshot final
{
public:
    // Called when the database is built and on each later branch change. The lock is needed
    // because a worker may be copying the string at that moment.
    void set(std::optional<QString> branch)
    {
        std::lock_guard lock(m_mutex);
        m_branch = std::move(branch);
    }
    // Returns a copy, so the caller can go on using the branch after the lock is released.
    std::optional<QString> get() const
    {
        std::lock_guard lock(m_mutex);
        return m_branch;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<QString> m_branch;
};

// Uses the aliasing constructor of shared_ptr: the pointer leads to the object inside the
// database, while the reference count is the database's. Nothing is allocated for the object and
// nothing deletes it separately.
template<typename Dao>
std::shared_ptr<Dao> daoOf(const std::shared_ptr<AppDatabase> &db, Dao &(AppDatabase::*getter)())
{
    // Shares the database's ownership: the object lives exactly as long as its database.
    return std::shared_ptr<Dao>(db, &((*db).*getter)());
}

} // namespace

QString databaseFolder()
{
    return resolveAppSupportFolder();
}

// The template goes in before the check, so a first start has a real database to look at. Only
// DatabaseDamagedException is turned into a path; other exceptions reach the caller. An empty
// result means the check passed.
std::optional<QString> damagedMainDatabase(const QString &folder)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(AppDatabaseFile::fileName));
    AppDatabaseFile::installTemplate(path);
    try {
        AppDatabaseFile::checkIntegrity(path);
    } catch (const DatabaseDamagedException &damaged) {
        return damaged.path();
    }
    return std::nullopt;
}

// Order matters here: the resolver is installed before the database is handed out, so the first
// statement already has a branch to ask for. Until a branch is set, the snapshot gives nullopt.
const Provider<std::shared_ptr<AppDatabase>>
    appDatabaseProvider(QStringLiteral("appDatabaseProvider"), [](ProviderRef &ref) {
        auto db = std::make_shared<AppDatabase>(openConnection());
        auto branch = std::make_shared<BranchSnapshot>();
        db->setStockBranchResolver([branch] { return branch->get(); });
        // Read, not watched: a new branch changes the next statement and rebuilds nothing.
        ProviderContainer &container = ref.container();
        try {
            // The read supplies the present branch and the listener the later ones. Both write to
            // the same snapshot, which the resolver and the listener own together.
            branch->set(container.read(stockBranchProvider));
            const int listener = container.listen<std::optional<QString>>(
                stockBranchProvider, nullptr,
                [branch](const std::optional<QString> &next) { branch->set(next); });
            // Removed on disposal; otherwise each rebuilt database would leave a listener behind
            // that feeds a snapshot nobody reads.
            ref.onDispose([&container, listener] { container.removeListener(listener); });
        } catch (const std::exception &) {
            // No preferences yet (tests, early start): no branch applies.
        }
        // Closed explicitly, because data-access objects still held elsewhere keep the database
        // object alive after the provider is gone. Those must not be expected to work after this
        // point.
        ref.onDispose([db] { db->close(); });
        return db;
    });

// The pattern for all data-access providers below: watch the database, then point at the object it
// owns. Holding one of these pointers across a database rebuild means holding the old, closed
// database, so fetch it from the provider again.
const Provider<std::shared_ptr<SettingDao>>
    settingDaoProvider(QStringLiteral("settingDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::settingDao);
    });

const Provider<std::shared_ptr<ProductDao>>
    productDaoProvider(QStringLiteral("productDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::productDao);
    });

const Provider<std::shared_ptr<CategoryDao>>
    categoryDaoProvider(QStringLiteral("categoryDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::categoryDao);
    });

const Provider<std::shared_ptr<CustomerDao>>
    customerDaoProvider(QStringLiteral("customerDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::customerDao);
    });

const Provider<std::shared_ptr<SupplierDao>>
    supplierDaoProvider(QStringLiteral("supplierDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::supplierDao);
    });

const Provider<std::shared_ptr<OrderDao>>
    orderDaoProvider(QStringLiteral("orderDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::orderDao);
    });

const Provider<std::shared_ptr<AccountDao>>
    accountDaoProvider(QStringLiteral("accountDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::accountDao);
    });

const Provider<std::shared_ptr<StockDao>>
    stockDaoProvider(QStringLiteral("stockDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::stockDao);
    });

const Provider<std::shared_ptr<PurchaseDao>>
    purchaseDaoProvider(QStringLiteral("purchaseDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::purchaseDao);
    });

const Provider<std::shared_ptr<ProductionDao>>
    productionDaoProvider(QStringLiteral("productionDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::productionDao);
    });

const Provider<std::shared_ptr<StatementDao>>
    statementDaoProvider(QStringLiteral("statementDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::statementDao);
    });

const Provider<std::shared_ptr<HelpDao>>
    helpDaoProvider(QStringLiteral("helpDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::helpDao);
    });

const Provider<std::shared_ptr<OrderAttachmentDao>>
    orderAttachmentDaoProvider(QStringLiteral("orderAttachmentDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::orderAttachmentDao);
    });

const Provider<std::shared_ptr<JobDao>>
    jobDaoProvider(QStringLiteral("jobDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::jobDao);
    });

const Provider<std::shared_ptr<DiningTableDao>>
    diningTableDaoProvider(QStringLiteral("diningTableDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::diningTableDao);
    });

const Provider<std::shared_ptr<UnitDao>>
    unitDaoProvider(QStringLiteral("unitDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::unitDao);
    });

const Provider<std::shared_ptr<OrderQueryDao>>
    orderQueryDaoProvider(QStringLiteral("orderQueryDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::orderQueryDao);
    });

const Provider<std::shared_ptr<SalesReportDao>>
    salesReportDaoProvider(QStringLiteral("salesReportDaoProvider"), [](ProviderRef &ref) {
        return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::salesReportDao);
    });

// The service holds a plain reference to the database, so the deleter carries a shared pointer to
// it. The service is deleted first and the captured pointer is released afterwards, which keeps
// the reference valid during destruction.
const Provider<std::shared_ptr<SeedService>>
    seedServiceProvider(QStringLiteral("seedServiceProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
        return std::shared_ptr<SeedService>(new SeedService(*db),
                                            [db](SeedService *seed) { delete seed; });
    });

// Same scheme with two captures: the demo service refers to both the database and the seed
// service, and neither may go before it.
const Provider<std::shared_ptr<DemoService>>
    demoServiceProvider(QStringLiteral("demoServiceProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
        const std::shared_ptr<SeedService> seed = ref.watch(seedServiceProvider);
        return std::shared_ptr<DemoService>(new DemoService(*db, *seed),
                                            [db, seed](DemoService *demo) { delete demo; });
    });

// Starts seeding from the constructor, so building the notifier is what runs the seed. The state
// goes from loading to data(true) or to a failure that carries the exception; to try again, the
// provider has to be invalidated.
StartupNotifier::StartupNotifier(std::shared_ptr<SeedService> seed)
    : ValueNotifier<AsyncValue<bool>>(AsyncValue<bool>::loading())
{
    // The worker's lambda owns the seed service, so seeding can finish even if the notifier is
    // gone by then.
    thenOn(this, runAsync([seed] { seed->ensureSeeded(); }), [this](QFuture<void> done) {
        try {
            // Rethrows what the worker threw, which is how a failed seed reaches the catch block.
            done.waitForFinished();
            set(AsyncValue<bool>::data(true));
        } catch (...) {
            set(AsyncValue<bool>::failure(std::current_exception()));
        }
    });
}

// Watching the seed service means that a new database is seeded as well, without a separate call.
const NotifierProvider<StartupNotifier>
    startupProvider(QStringLiteral("startupProvider"), [](ProviderRef &ref) {
        return std::make_shared<StartupNotifier>(ref.watch(seedServiceProvider));
    });

// Gives a function that callers can run whenever the default data has to be there again. The
// invalidation makes startupProvider build a new notifier, which calls ensureSeeded once more, so
// that method has to tolerate repeated runs on data that is already seeded.
const Provider<std::function<QFuture<void>()>> refreshStartupDataProvider(
    QStringLiteral("refreshStartupDataProvider"),
    [](ProviderRef &ref) -> std::function<QFuture<void>()> {
        // Kept as a pointer because the returned function runs after this builder has ended; the
        // container must outlive the function and its pending work.
        ProviderContainer *container = &ref.container();
        const std::shared_ptr<SeedService> seed = ref.read(seedServiceProvider);
        return [container, seed] {
            return thenOn(container, runAsync([seed] { seed->ensureSeeded(); }),
                          [container](QFuture<void> done) {
                              done.waitForFinished(); // a failed seed fails the caller's future
                              // Reached only after a successful seed. After a failure
                              // startupProvider keeps its present value, and the error is seen
                              // only by the caller.
                              container->invalidate(startupProvider);
                          });
        };
    });

#include "application/core/database/database_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/providers/keep_alive.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/local/app_support_folder.h"
#include "data/local/demo_service.h"
#include "data/local/open_connection.h"
#include "data/local/seed_service.h"

#include <QDir>

#include <mutex>

namespace {

// The stock branch as last published on the GUI thread; statements read it from their worker.
class BranchSnapshot final
{
public:
    void set(std::optional<QString> branch)
    {
        std::lock_guard lock(m_mutex);
        m_branch = std::move(branch);
    }
    std::optional<QString> get() const
    {
        std::lock_guard lock(m_mutex);
        return m_branch;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<QString> m_branch;
};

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

namespace {

QString mainDatabasePath(const QString &folder)
{
    return QDir(folder).filePath(QString::fromLatin1(AppDatabaseFile::fileName));
}

} // namespace

std::optional<QString> damagedMainDatabase(const QString &folder)
{
    const QString path = mainDatabasePath(folder);
    // Marked first: the look inside the file below folds a left-over log back in, and the file
    // would then look clean to the next start, checked or not.
    if (AppDatabaseFile::leftUnclean(path))
        AppDatabaseFile::markUnclean(path);
    // A fresh copy of the template owes no check.
    if (AppDatabaseFile::installTemplate(path))
        AppDatabaseFile::clearUncleanMark(path);
    try {
        // The header and the schema only: reading every page takes seconds on a shop with years
        // of sales, and waits for the first screen (checkOwedMainDatabase).
        AppDatabaseFile::checkSchema(path);
    } catch (const DatabaseDamagedException &damaged) {
        return damaged.path();
    }
    return std::nullopt;
}

std::optional<QString> checkOwedMainDatabase(const QString &folder, IntegrityCheckStop *stop)
{
    const QString path = mainDatabasePath(folder);
    if (!AppDatabaseFile::wholeCheckOwed(path))
        return std::nullopt;
    try {
        AppDatabaseFile::checkIntegrity(path, stop);
    } catch (const DatabaseDamagedException &damaged) {
        return damaged.path();
    }
    AppDatabaseFile::clearUncleanMark(path);
    return std::nullopt;
}

const Provider<std::shared_ptr<AppDatabase>>
    appDatabaseProvider(QStringLiteral("appDatabaseProvider"), [](ProviderRef &ref) {
        auto db = std::make_shared<AppDatabase>(openConnection());
        auto branch = std::make_shared<BranchSnapshot>();
        db->setStockBranchResolver([branch] { return branch->get(); });
        // Read, not watched: a new branch changes the next statement and rebuilds nothing.
        ProviderContainer &container = ref.container();
        try {
            branch->set(container.read(stockBranchProvider));
            const int listener = container.listen<std::optional<QString>>(
                stockBranchProvider, nullptr,
                [branch](const std::optional<QString> &next) { branch->set(next); });
            ref.onDispose([&container, listener] { container.removeListener(listener); });
        } catch (const std::exception &) {
            // No preferences yet (tests, early start): no branch applies.
        }
        ref.onDispose([db] { db->close(); });
        return db;
    });

#define BD_DEFINE_DAO_PROVIDER(getter, Dao)                                                        \
    const Provider<std::shared_ptr<Dao>> getter##Provider(                                         \
        QStringLiteral(#getter "Provider"), [](ProviderRef &ref) {                                 \
            return daoOf(ref.watch(appDatabaseProvider), &AppDatabase::getter);                    \
        });
BD_APP_DATABASE_DAOS(BD_DEFINE_DAO_PROVIDER)
#undef BD_DEFINE_DAO_PROVIDER

const Provider<std::shared_ptr<SeedService>>
    seedServiceProvider(QStringLiteral("seedServiceProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
        return keepingAlive(std::make_unique<SeedService>(*db), db);
    });

const Provider<std::shared_ptr<DemoService>>
    demoServiceProvider(QStringLiteral("demoServiceProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
        const std::shared_ptr<SeedService> seed = ref.watch(seedServiceProvider);
        return keepingAlive(std::make_unique<DemoService>(*db, *seed), db, seed);
    });

StartupNotifier::StartupNotifier(std::shared_ptr<SeedService> seed)
    : ValueNotifier<AsyncValue<bool>>(AsyncValue<bool>::loading())
{
    thenOn(this, runAsync([seed] { seed->ensureSeeded(); }), [this](QFuture<void> done) {
        try {
            done.waitForFinished();
            set(AsyncValue<bool>::data(true));
        } catch (...) {
            set(AsyncValue<bool>::failure(std::current_exception()));
        }
    });
}

const NotifierProvider<StartupNotifier>
    startupProvider(QStringLiteral("startupProvider"), [](ProviderRef &ref) {
        return std::make_shared<StartupNotifier>(ref.watch(seedServiceProvider));
    });

const Provider<std::function<QFuture<void>()>> refreshStartupDataProvider(
    QStringLiteral("refreshStartupDataProvider"),
    [](ProviderRef &ref) -> std::function<QFuture<void>()> {
        ProviderContainer *container = &ref.container();
        const std::shared_ptr<SeedService> seed = ref.read(seedServiceProvider);
        return [container, seed] {
            return thenOn(container, runAsync([seed] { seed->ensureSeeded(); }),
                          [container](QFuture<void> done) {
                              done.waitForFinished(); // a failed seed fails the caller's future
                              container->invalidate(startupProvider);
                          });
        };
    });

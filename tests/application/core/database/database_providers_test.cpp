#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/open_connection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Fixture
{
    Fixture()
    {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        // The session is set by hand; the real controller would try to restore one.
        container.overrideWith<std::shared_ptr<AuthSessionNotifier>>(
            authControllerProvider,
            [](ProviderRef &) { return std::make_shared<AuthSessionNotifier>(); });
        container.overrideWithValue<SubscriptionFetcher>(subscriptionFetcherProvider,
                                                         SubscriptionFetcher());
        prefs->setString(QStringLiteral("bd_cached_subscription"),
                         QStringLiteral(R"({"package":"Pro"})"));
    }

    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    ProviderContainer container;
};

qint64 countRows(AppDatabase &db, const char *table)
{
    return runAsync([&db, table] {
               return db.connection()
                   .scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
                   .toInt();
           })
        .result();
}

} // namespace

TEST(DatabaseProvidersTest, DaosBelongToTheOneDatabaseWhichFollowsTheBranch)
{
    Fixture f;
    const auto db = f.container.read(appDatabaseProvider);
    const auto first = f.container.read(orderDaoProvider);
    EXPECT_EQ(first.get(), f.container.read(orderDaoProvider).get());
    EXPECT_EQ(first.get(), &db->orderDao());

    DirectusUser owner;
    owner.id = QStringLiteral("u1");
    owner.subscription = QStringLiteral("t1");
    f.container.read(authControllerProvider)->set({owner, true});
    f.container.read(activeBranchProvider)->setBranch(QStringLiteral("b2"));
    EXPECT_EQ(f.container.read(appDatabaseProvider).get(), db.get());
    EXPECT_EQ(db->activeStockBranch(), QStringLiteral("b2"));
    EXPECT_EQ(db->stockBranchFilter(), QStringLiteral(" AND (branch IS NULL OR branch = 'b2')"));
}

TEST(DatabaseProvidersTest, RefreshRunsTheSeedAgainAndDisposeClosesTheDatabase)
{
    Fixture f;
    // Each run of the seed is a new startup notifier.
    int runs = 0;
    std::shared_ptr<StartupNotifier> last;
    f.container.listen<std::shared_ptr<StartupNotifier>>(
        startupProvider, nullptr,
        [&](const auto &n) {
            if (n != last)
                ++runs;
            last = n;
        },
        true);
    const auto startup = [&f] { return f.container.read(startupProvider)->state(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return startup().hasValue(); }, 10000));
    const auto db = f.container.read(appDatabaseProvider);
    EXPECT_EQ(countRows(*db, "measurement_units"), 10);

    auto refresh = f.container.read(refreshStartupDataProvider);
    auto done = refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 10000));
    done = refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 10000));
    EXPECT_EQ(runs, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return startup().hasValue(); }, 10000));

    f.container.dispose();
    EXPECT_THROW(countRows(*db, "measurement_units"), std::exception);
}

// Before the first screen a start reads the header and the schema only, so a shop with years of
// sales opens at once. After a session that left the file open, the whole file is read behind
// the first screen; the file stays marked until that check has finished, so a start that dies
// before then (killed, a power cut) checks it next time. A file that is not a database is found
// before the first screen.
TEST(DatabaseProvidersTest, AfterAnUncleanExitTheWholeFileIsCheckedBehindTheFirstScreen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brindo.db"));
    ASSERT_EQ(damagedMainDatabase(dir.path()), std::nullopt);
    int pageSize = 0;
    int stocksPage = 0;
    {
        AppDatabase db(dir.path());
        pageSize = int(db.connection().scalar(QStringLiteral("PRAGMA page_size")).toInt());
        stocksPage = int(
            db.connection()
                .scalar(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'stocks'"))
                .toInt());
    }
    ASSERT_FALSE(AppDatabaseFile::leftUnclean(path));
    EXPECT_EQ(checkOwedMainDatabase(dir.path()), std::nullopt);
    const auto leaveLogBehind = [&path] {
        QFile wal(path + QStringLiteral("-wal"));
        ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
        wal.write(QByteArray(64, 'w'));
    };

    // A sound file: the check behind the first screen clears the mark.
    leaveLogBehind();
    EXPECT_EQ(damagedMainDatabase(dir.path()), std::nullopt);
    EXPECT_TRUE(AppDatabaseFile::leftUnclean(path));
    EXPECT_EQ(checkOwedMainDatabase(dir.path()), std::nullopt);
    EXPECT_FALSE(AppDatabaseFile::leftUnclean(path));

    const auto overwrite = [&path](qint64 at, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(at);
        file.write(bytes);
    };
    // A broken table page: never read before the first screen, found behind it after an
    // unclean exit, also when the start before died without checking.
    overwrite(qint64(stocksPage - 1) * pageSize, QByteArray(pageSize, 'x'));
    EXPECT_EQ(damagedMainDatabase(dir.path()), std::nullopt);
    leaveLogBehind();
    EXPECT_EQ(damagedMainDatabase(dir.path()), std::nullopt);
    EXPECT_TRUE(AppDatabaseFile::leftUnclean(path));
    EXPECT_EQ(damagedMainDatabase(dir.path()), std::nullopt);
    EXPECT_EQ(checkOwedMainDatabase(dir.path()), path);
    EXPECT_TRUE(AppDatabaseFile::leftUnclean(path));

    // A stopped check gives no verdict and leaves the mark.
    IntegrityCheckStop stop;
    stop.stop();
    EXPECT_THROW((void)checkOwedMainDatabase(dir.path(), &stop), AppException);
    EXPECT_TRUE(AppDatabaseFile::leftUnclean(path));

    overwrite(0, "bukan database!!");
    EXPECT_EQ(damagedMainDatabase(dir.path()), path);
}

/*
 * Tests the dashboard figures from provider to database and scripted cloud: which source answers,
 * what the offline home counts, and which events make it read again. The fixture sells one order
 * locally for 1000 and lets the cloud report one for 2000, so the netto alone tells where a figure
 * came from. outcome() waits until the provider has settled and returns that netto or the error
 * text. Rebuilds are recognised by a new notifier object, since the figures may stay equal. The
 * clock is fixed at noon on 7 March 2025, and tests move it by hand.
 */
#include "application/home/dashboard_providers.h"

#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/revision_providers.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/local/daos/order_seed.h"
#include "data/local/daos/purchase_dao.h"
#include "data/local/daos/sales_report_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/sync_mappers.h"
#include "application/home/data/dashboard_repository.h"
#include "application/reports/report_period_provider.h"
#include "application/reports/data/report_repository.h"
#include "support/fake_cloud_read_api.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QDateTime>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <variant>

namespace {

// The time is taken in the local time zone of the machine, on the full hour.
qint64 at(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0)).toSecsSinceEpoch();
}

// None means that there is no read API at all. Fails500 throws an HTTP error and FailsOther an
// application error; the first is answered from the local tables, the second is shown to the user.
enum class Cloud { None, Answers, Fails500, FailsOther };

// Today's netto, or the error text.
using Outcome = std::variant<qint64, QString>;

struct DashboardProviders
{
    explicit DashboardProviders(Cloud cloud, bool online = true)
    {
        seedOrder(db->connection(), {.id = "local", .createdAt = at(2025, 3, 7, 9), .total = 1000});
        // The mode is captured by value, as the handler runs long after the constructor's
        // parameter is gone.
        api->onAnyList([cloud](const FakeCloudReadApi::Read &read) {
            if (cloud == Cloud::Fails500)
                throw HttpException(500, QStringLiteral("Server error"));
            if (cloud == Cloud::FailsOther)
                throw AppException(QStringLiteral("Baris rusak"));
            // Other collections answer with an empty list, so the order is the one thing the cloud
            // has to report.
            if (read.collection == QStringLiteral("Orders"))
                return QList<Json>{Json{{"id", "c1"},
                                        {"total", 2000},
                                        {"created_at", SyncMappers::unixToIso(at(2025, 3, 7, 9))}}};
            return QList<Json>{};
        });
        const Json live = Json{{"is_deleted", {{"_neq", true}}}};
        // The aggregate reads are scripted with empty answers in all modes, which leaves the
        // failures to the list reads.
        api->onAggregate(
            {QStringLiteral("AccountStatements"),
             Json{{"_and", Json::array({live, Json{{"account", {{"_nnull", true}}}}})}},
             {QStringLiteral("amount")}},
            {});
        for (const char *collection : {"Products", "Customers", "Items"})
            api->onAggregate({QString::fromLatin1(collection), live}, {});
        container.overrideWithValue(isOnlineProvider, online);
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(
            cloudReadApiProvider, cloud == Cloud::None ? nullptr : api);
        container.overrideWithValue(appDatabaseProvider, db);
        const auto sales = std::make_shared<SalesReportDao>(*db);
        const auto statements = std::make_shared<StatementDao>(*db);
        const auto stock = std::make_shared<StockDao>(*db);
        // The repository and the report repository inside it share the same DAOs, all bound to
        // this fixture's database.
        container.overrideWithValue(
            dashboardRepositoryProvider,
            std::make_shared<DashboardRepository>(
                sales, statements, stock,
                std::make_shared<ReportRepository>(sales, statements, stock,
                                                   std::make_shared<PurchaseDao>(*db))));
        // Keeps a subscriber on the figures for all branches during the fixture's life, so they
        // react to signals without being read again.
        container.listen<std::shared_ptr<FutureNotifier<Home::DashboardData>>>(
            dashboardDataProvider(std::nullopt), nullptr, [](const auto &) {});
    }
    // A read may still run on a worker after the figures the test waited for were shown; its
    // data-access objects refer to this fixture's database, which must outlive it.
    ~DashboardProviders() { QThreadPool::globalInstance()->waitForDone(); }
    DashboardProviders(const DashboardProviders &) = delete;
    DashboardProviders &operator=(const DashboardProviders &) = delete;

    // Returns the settled result. On a timeout the expectation fails and the result stays at the
    // variant's default, a netto of 0, so a 0 from a timeout does not pass unnoticed.
    Outcome outcome()
    {
        Outcome result;
        EXPECT_TRUE(waitUntil([&] {
            // The provider is read again in each poll, because a rebuild replaces the notifier and
            // one kept from before would show old figures.
            const AsyncValue<Home::DashboardData> state =
                container.read(dashboardDataProvider(std::nullopt))->state();
            // A state with neither error nor value has not settled yet, even if it does not report
            // loading.
            if (state.isLoading() || (!state.hasError() && !state.hasValue()))
                return false;
            if (state.hasError()) {
                try {
                    // Rethrowing is the way to reach the text inside an exception_ptr. An
                    // exception that is not an AppException is not caught here and fails the test.
                    std::rethrow_exception(state.error());
                } catch (const AppException &error) {
                    result = error.userText();
                }
            } else {
                result = state.value().todaySummary.netto;
            }
            return true;
        }));
        return result;
    }

    // Declared before the container and the database, so the fixed time already holds when the
    // constructor body seeds the order and starts the providers.
    ScopedFixedClock clock{at(2025, 3, 7, 12)};
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    std::shared_ptr<FakeCloudReadApi> api = std::make_shared<FakeCloudReadApi>();
    ProviderContainer container;
};

} // namespace

TEST(DashboardProvidersTest, CloudWhenOnlineAndLocalOnlyOnHttpFailures)
{
    // 1000 stands for the local tables and 2000 for the cloud. The fallback applies to the HTTP
    // failure alone; the other failure must surface as its text, although local figures exist.
    const struct
    {
        const char *name;
        Cloud cloud;
        bool online;
        Outcome expected;
    } cases[] = {
        {"offline", Cloud::Answers, false, qint64(1000)},
        {"without a read API", Cloud::None, true, qint64(1000)},
        {"server error", Cloud::Fails500, true, qint64(1000)},
        {"other failure", Cloud::FailsOther, true, QStringLiteral("Baris rusak")},
        {"online", Cloud::Answers, true, qint64(2000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DashboardProviders f(c.cloud, c.online);
        EXPECT_EQ(f.outcome(), c.expected);
    }
}

// Offline the home counts what the device holds, whichever branch is chosen: rows of that
// branch, of another and from before the shop had branches (a Lite shop moved to Pro) alike.
// Only stock balances follow the stock branch, where a row without a branch counts everywhere.
TEST(DashboardProvidersTest, TheOfflineHomeCountsEveryRowOnTheDeviceWhateverTheBranch)
{
    // The cloud could answer here, so being offline is the only reason for the local figures; the
    // last check confirms that no list was requested.
    DashboardProviders f(Cloud::Answers, /*online=*/false);
    DatabaseConnection &c = f.db->connection();
    // The fixture's order of today at 9 was sold in the Lite days, without a branch.
    seedOrder(c, {.id = "pusat",
                  .createdAt = at(2025, 3, 7, 10),
                  .total = 3000,
                  .paymentMethod = "cash",
                  .branch = "b1"});
    // Sold the day before, so it belongs to the range but not to today.
    seedOrder(c, {.id = "kedua",
                  .createdAt = at(2025, 3, 6, 10),
                  .total = 5000,
                  .paymentMethod = "qris",
                  .branch = "b2"});
    // The low-stock figure follows from the stock rows: with b1 as stock branch, its 2 and the 1
    // without a branch give 3, while the 100 of b2 stay out.
    c.executeScript(QStringLiteral(
        "INSERT INTO products (id, name) VALUES ('p1', 'Kopi');"
        "INSERT INTO items (id, product, name) VALUES ('i1', 'p1', 'Gelas');"
        "INSERT INTO order_items (id, orders, product, item, qty, subtotal) VALUES"
        " ('l1', 'local', 'p1', 'i1', 1, 1000), ('l2', 'pusat', 'p1', 'i1', 2, 3000),"
        " ('l3', 'kedua', 'p1', 'i1', 4, 5000);"
        "INSERT INTO stocks (item, type, qty, stock, created_at, branch) VALUES"
        " ('i1', 'In', 2, 2, 1, 'b1'), ('i1', 'In', 100, 102, 1, 'b2'),"
        " ('i1', 'In', 1, 103, 1, NULL);"
        // The money booked before the move to Pro.
        "INSERT INTO account_statements (id, number, type, account, amount, created_at) VALUES"
        " ('s1', 'TRX/1', 'Debit', 'kas', 3000000, 1), ('s2', 'TRX/2', 'Debit', 'bank', 5000000, "
        "2),"
        " ('s3', 'TRX/3', 'Debit', 'kas', 120000, 3);"));
    // And one booked after it, in the owner's default branch.
    f.db->setStockBranchResolver([] { return std::optional<QString>(QStringLiteral("b1")); });
    AccountStatementsCompanion after = AccountStatementsCompanion::insert(
        {.id = QStringLiteral("s4"), .number = QStringLiteral("TRX/4")});
    after.type = QStringLiteral("Debit");
    after.account = QStringLiteral("kas");
    after.amount = qint64(25000);
    after.createdAt = qint64(4);
    f.db->statementDao().insertStatement(after);

    // The fixture's home of every branch was shown before the rows above were written: it reads
    // them all again, as after a sync.
    (void)f.container.read(syncRevisionProvider)->bump();
    // Waits for one branch's figures. The local pointer keeps the notifier alive meanwhile, and a
    // timeout gives empty figures, so a missing value is not accessed.
    const auto figures = [&](const std::optional<QString> &branch) {
        const auto data = f.container.read(dashboardDataProvider(branch));
        EXPECT_TRUE(waitUntil([&] { return data->state().hasValue(); }));
        return data->state().hasValue() ? data->state().value() : Home::DashboardData{};
    };
    const Home::DashboardData all = figures(std::nullopt);
    // Today holds the orders "local" and "pusat": 1000 + 3000 = 4000 from two orders with 1 + 2 =
    // 3 pieces. The range adds "kedua" with 5000 and 4 pieces, which makes 9000, 3 and 7.
    EXPECT_EQ(all.todaySummary, (Reports::SalesSummary{.netto = 4000, .count = 2, .qty = 3}));
    EXPECT_EQ(all.rangeSummary, (Reports::SalesSummary{.netto = 9000, .count = 3, .qty = 7}));
    EXPECT_EQ(all.trend.last().netto, 4000);
    // 3000000 + 5000000 + 120000 + 25000, that is, cash and bank together and both the old and the
    // new bookings.
    EXPECT_EQ(all.cashBankTotal, 8145000);
    // Slices run from the largest amount down. The fixture's order has no payment method and
    // appears as "Lainnya".
    EXPECT_EQ(all.payments, (QList<Home::PaymentSlice>{
                                {"qris", 5000, 1}, {"cash", 3000, 1}, {"Lainnya", 1000, 1}}));
    EXPECT_EQ(all.topProducts, (QList<Home::ProductSales>{{"Kopi", 7, 9000}}));
    EXPECT_EQ(all.counts, (EntityCounts{.products = 1, .customers = 0, .items = 1}));
    EXPECT_EQ(all.lowStock, (QList<Home::LowStockItem>{{"Kopi", "Gelas", 3}}));
    // The whole structure is compared, so choosing a branch may not change even the stock figure,
    // which follows the resolver and not the branch passed in.
    for (const char *branch : {"b1", "b2"}) {
        SCOPED_TRACE(branch);
        EXPECT_EQ(figures(QString::fromLatin1(branch)), all);
    }
    EXPECT_TRUE(f.api->lists().isEmpty());
}

TEST(DashboardProvidersTest, RebuildsOnSyncAndCollectionSignalsButNotOnLocalWrites)
{
    DashboardProviders f(Cloud::None);
    (void)f.outcome();
    EXPECT_EQ(f.container.read(dashboardRangeProvider)->state(), ReportRange::Week);

    // A rebuild hands out a new notifier.
    const auto rebuilds = [&f](const std::function<void()> &change) {
        // Holding the old notifier keeps its address in use, so a new one cannot be mistaken for
        // it in the comparison below.
        const auto before = f.container.read(dashboardDataProvider(std::nullopt));
        change();
        (void)f.outcome();
        return f.container.read(dashboardDataProvider(std::nullopt)) != before;
    };
    // This signal must leave the notifier alone, whereas the sync signal and the three collection
    // signals each have to replace it.
    EXPECT_FALSE(rebuilds([&] { (void)f.container.read(dataRevisionProvider)->bump(); }));
    EXPECT_TRUE(rebuilds([&] { (void)f.container.read(syncRevisionProvider)->bump(); }));
    for (const char *collection : {"Orders", "AccountStatements", "Stocks"}) {
        SCOPED_TRACE(collection);
        EXPECT_TRUE(rebuilds([&] {
            (void)f.container.read(collectionRevisionProvider(QString::fromLatin1(collection)))
                ->bump();
        }));
    }
    // The range is an input of the figures too: moving from week to month rebuilds them, and the
    // trend then has 30 entries.
    EXPECT_TRUE(
        rebuilds([&] { f.container.read(dashboardRangeProvider)->set(ReportRange::Month); }));
    EXPECT_EQ(f.container.read(dashboardDataProvider(std::nullopt))->state().value().trend.size(),
              30);
}

// A commit that bumps no signal, as the seed after a sign-in or a mirror makes: the figures read
// from the device follow it, those read from the cloud do not read again for it.
TEST(DashboardProvidersTest, ALocalReadFollowsEveryCommitToItsTables)
{
    // Writes on a worker thread and waits for it, so the commit is complete on return and the
    // captured references stay valid. No revision signal is bumped.
    const auto commitOrder = [](DashboardProviders &f, const char *id) {
        runAsync([&f, id] {
            seedOrder(f.db->connection(),
                      {.id = id, .createdAt = at(2025, 3, 7, 10), .total = 500});
        }).waitForFinished();
    };

    DashboardProviders local(Cloud::None);
    EXPECT_EQ(local.outcome(), Outcome(qint64(1000)));
    commitOrder(local, "seeded");
    // The old figure may still be shown right after the commit, hence the polling. The total grows
    // by 500 per order: 1000, 1500, 2000.
    EXPECT_TRUE(waitUntil([&] { return local.outcome() == Outcome(qint64(1500)); }));
    commitOrder(local, "mirrored");
    EXPECT_TRUE(waitUntil([&] { return local.outcome() == Outcome(qint64(2000)); }));

    // A cloud read learns of a write from the mirror's commit and asks the cloud again.
    DashboardProviders cloud(Cloud::Answers);
    EXPECT_EQ(cloud.outcome(), Outcome(qint64(2000)));
    // The scripted cloud reports 2000 whatever is written locally, so the figure cannot reveal a
    // new read; a replaced notifier does.
    const auto before = cloud.container.read(dashboardDataProvider(std::nullopt));
    commitOrder(cloud, "mirrored");
    EXPECT_TRUE(waitUntil(
        [&] { return cloud.container.read(dashboardDataProvider(std::nullopt)) != before; }));
}

// The owner's "today" figures move on at the shop's midnight while the home stays open.
TEST(DashboardProvidersTest, TodaysFiguresMoveOnAtMidnight)
{
    DashboardProviders local(Cloud::None);
    ASSERT_EQ(local.outcome(), Outcome(qint64(1000)));
    const auto today = local.container.read(todayPeriodProvider);
    // Thirty seconds past midnight on 8 March, when nothing has been sold yet, so the 1000 of the
    // day before must give way to 0.
    local.clock.setUnix(at(2025, 3, 8) + 30);
    today->recheck(); // what its timer does at midnight
    EXPECT_TRUE(waitUntil([&] { return local.outcome() == Outcome(qint64(0)); }));
}

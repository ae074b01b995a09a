/*
 * Runs the report providers over a real local database and a fake cloud to check where the figures
 * come from, what error a user gets, and what makes a report build again. ReportProviders sets
 * this up: start() seeds one local order, scripts the cloud and overrides the surroundings, then
 * outcome() polls the sales report until it settles. The local order and the cloud's order have
 * different totals, so the figure itself tells the source. The later tests change the period or
 * commit rows, and detect a rebuild by the listener's count or by a new notifier in the provider.
 */
#include "application/reports/report_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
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
#include "application/reports/report_period_provider.h"
#include "application/reports/report_repository_provider.h"
#include "application/reports/data/report_repository.h"
#include "support/fake_cloud_read_api.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QDateTime>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <variant>

namespace {

qint64 at(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0)).toSecsSinceEpoch();
}

// None leaves the provider without a read API at all. The two failing kinds differ in the
// exception thrown, as a server error lets an owner fall back to local figures and another failure
// does not.
enum class Cloud { None, Answers, Fails500, FailsOther };

// The defaults describe a user who is online with b-1 both active and assigned, so a row only
// spells out the fields up to the last one that differs.
struct Case
{
    const char *name;
    StaffRole role;
    Cloud cloud;
    bool online = true;
    std::optional<QString> branch = QStringLiteral("b-1");
    QList<Branch> assigned = {{QStringLiteral("b-1"), QStringLiteral("Pusat"), std::nullopt}};
    // A Pro shop whose data the owner has not moved to the cloud yet.
    bool awaitsMigration = false;
};

// A sales report's netto and cogs, or the error text.
using Outcome = std::variant<std::pair<qint64, qint64>, QString>;

// Call start() once and then outcome() as often as needed. The cloud handler and the listener
// capture this, so the object must stay where it was built.
struct ReportProviders
{
    // assigned: the assigned branches as they arrive, when not setup's at once.
    void start(const Case &setup, std::shared_ptr<FutureNotifier<QList<Branch>>> assigned = nullptr)
    {
        // Local total 1000 against 2000 from the cloud below: a report showing 1000 was read from
        // the database.
        seedOrder(db->connection(), {.id = "local", .createdAt = at(2025, 3, 7, 9), .total = 1000});
        api = std::make_shared<FakeCloudReadApi>();
        // The failures are thrown before the count goes up, so reads holds answered reads only.
        api->onAnyList([this, cloud = setup.cloud](const FakeCloudReadApi::Read &read) {
            if (cloud == Cloud::Fails500)
                throw HttpException(500, QStringLiteral("Server error"));
            if (cloud == Cloud::FailsOther)
                throw AppException(QStringLiteral("Baris rusak"));
            reads.fetch_add(1);
            if (read.collection == "Orders")
                return QList<Json>{Json{{"total", 2000},
                                        {"created_at", SyncMappers::unixToIso(at(2025, 3, 7, 9))}}};
            // The cost is sent only when the query asks for total_cost. A report whose cogs is 0
            // therefore shows that its query left the cost out, which is what the cashier row
            // expects.
            if (read.collection == "OrderItems")
                return QList<Json>{read.fields.contains("total_cost")
                                       ? Json{{"qty", 1}, {"total_cost", 500}}
                                       : Json{{"qty", 1}}};
            return QList<Json>{};
        });
        container.overrideWithValue(isOnlineProvider, setup.online);
        container.overrideWithValue(appModeProvider, AppMode::Pro);
        container.overrideWithValue(cloudDirectProvider, !setup.awaitsMigration);
        container.overrideWithValue(effectiveRoleProvider, setup.role);
        container.overrideWithValue(operationalBranchProvider, setup.branch);
        container.overrideWithValue(stockBranchProvider, std::optional<QString>());
        // With Cloud::None the provider gives null, while api itself still exists, so a test can
        // ask it for its list of reads in either case.
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(
            cloudReadApiProvider, setup.cloud == Cloud::None ? nullptr : api);
        // Without a notifier from the test the branches are there from the start. With one,
        // setup.assigned is ignored.
        container.overrideWithValue(accessibleBranchesProvider,
                                    assigned ? assigned : answeredNotifier(setup.assigned));
        container.overrideWithValue(appDatabaseProvider, db);
        container.overrideWithValue(
            reportRepositoryProvider,
            std::make_shared<ReportRepository>(
                std::make_shared<SalesReportDao>(*db), std::make_shared<StatementDao>(*db),
                std::make_shared<StockDao>(*db), std::make_shared<PurchaseDao>(*db)));
        // Comes after the overrides, so that the report builds with all of them in place. It also
        // keeps the report watched, and builds counts the notifications.
        container.listen<std::shared_ptr<FutureNotifier<Reports::SalesReport>>>(
            reportSalesProvider, nullptr, [this](const auto &) { ++builds; });
    }

    // Gives the settled result of the report. The provider is read again on each poll, because a
    // rebuild puts a new notifier in its place and the old one would no longer tell the current
    // state.
    Outcome outcome()
    {
        Outcome result;
        EXPECT_TRUE(waitUntil([&] {
            const AsyncValue<Reports::SalesReport> state =
                container.read(reportSalesProvider)->state();
            // Tested first, so that a state still loading is not taken for an answer even if it
            // carries a value or an error as well.
            if (state.isLoading())
                return false;
            if (state.hasError()) {
                try {
                    // The error is kept as an exception pointer; throwing it again is the way to
                    // reach its text. An exception of a type other than AppException is not
                    // handled here.
                    std::rethrow_exception(state.error());
                } catch (const AppException &error) {
                    result = error.userText();
                }
                return true;
            }
            if (!state.hasValue())
                return false;
            result = std::pair{state.value().summary.netto, state.value().summary.cogs};
            return true;
        }));
        return result;
    }

    // Noon on 7 March puts the orders seeded at 9 and 11 o'clock that day inside today, the period
    // a report starts with.
    ScopedFixedClock clock{at(2025, 3, 7, 12)};
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    std::shared_ptr<FakeCloudReadApi> api;
    std::atomic<int> reads = 0;
    int builds = 0;
    // Declared last and so destroyed first, while the database, the fake API and the counters its
    // callbacks use still exist.
    ProviderContainer container;
};

} // namespace

// An owner falls back to the local 1000 when offline, without a read API or on a server error, but
// sees the text of another failure. A cashier does not get local figures in any row: she gets the
// cloud's sales without costs, or an error text.
TEST(ReportProvidersTest, RoleDecidesWhereFiguresComeFrom)
{
    const QString pick = QStringLiteral("Pilih outlet yang ditugaskan.");
    const QString refused = QStringLiteral("Outlet tidak diizinkan.");
    // The message the fake throws with its status 500, so the cashier must see the server's text
    // unchanged.
    const QString offline = QStringLiteral("Server error");
    const std::pair<qint64, qint64> local{1000, 0};
    const std::pair<qint64, qint64> cloud{2000, 500};
    const std::pair<qint64, qint64> cloudWithoutCosts{2000, 0};
    const struct
    {
        Case setup;
        Outcome expected;
    } cases[] = {
        {{"owner offline", StaffRole::Owner, Cloud::Answers, false}, local},
        {{"owner without a read API", StaffRole::Owner, Cloud::None}, local},
        {{"owner, server error", StaffRole::Owner, Cloud::Fails500}, local},
        {{"owner, other failure", StaffRole::Owner, Cloud::FailsOther},
         QStringLiteral("Baris rusak")},
        {{"owner online", StaffRole::Owner, Cloud::Answers}, cloud},
        {{"admin", StaffRole::Admin, Cloud::Answers}, cloud},
        {{"kasir", StaffRole::Kasir, Cloud::Answers}, cloudWithoutCosts},
        {{"kasir without a branch assigned",
          StaffRole::Kasir,
          Cloud::Answers,
          true,
          std::nullopt,
          {}},
         pick},
        {{"kasir without a read API", StaffRole::Kasir, Cloud::None}, pick},
        // Assigned and in her branch, but the cloud holds nothing of the shop yet.
        {{"kasir of a shop not in the cloud yet",
          StaffRole::Kasir,
          Cloud::None,
          true,
          QStringLiteral("b-1"),
          {{QStringLiteral("b-1"), QStringLiteral("Pusat"), std::nullopt}},
          true},
         staffAwaitsMigrationText},
        {{"kasir in a branch not assigned", StaffRole::Kasir, Cloud::Answers, true,
          QStringLiteral("b-2")},
         refused},
        {{"kasir offline", StaffRole::Kasir, Cloud::Fails500, false}, offline},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setup.name);
        ReportProviders fixture;
        fixture.start(c.setup);
        const Outcome got = fixture.outcome();
        if (std::holds_alternative<QString>(c.expected)) {
            ASSERT_TRUE(std::holds_alternative<QString>(got));
            EXPECT_EQ(std::get<QString>(got), std::get<QString>(c.expected));
        } else {
            using Figures = std::pair<qint64, qint64>;
            ASSERT_TRUE(std::holds_alternative<Figures>(got));
            EXPECT_EQ(std::get<0>(got), std::get<0>(c.expected));
            // Of the rows that end in figures, an online one must have asked the cloud and an
            // offline one must not. The owner rows with no read API or a failing one are left out:
            // they are online, yet their figures are the local ones.
            if (c.setup.role != StaffRole::Owner || c.setup.cloud == Cloud::Answers) {
                EXPECT_EQ(fixture.api->lists().isEmpty(), !c.setup.online);
            }
        }
    }
}

// Just after a cashier signs in, the assigned branches and then the active branch chosen from
// them arrive late: the cashier's home waits for them instead of failing.
TEST(ReportProvidersTest, ACashiersReportWaitsForTheAssignedBranchAfterSignIn)
{
    ReportProviders f;
    // Started but not answered, so the assigned branches count as still loading.
    auto arriving = std::make_shared<QPromise<QList<Branch>>>();
    arriving->start();
    auto assigned = std::make_shared<FutureNotifier<QList<Branch>>>();
    assigned->follow(arriving->future());
    f.start({"kasir signing in", StaffRole::Kasir, Cloud::Answers, true, std::nullopt}, assigned);
    const auto failedOrShown = [&] {
        const AsyncValue<Reports::SalesReport> state =
            f.container.read(reportSalesProvider)->state();
        return state.hasError() || state.hasValue();
    };
    // Having no active branch is an error only once it is known that none is assigned, as in the
    // row that expects the pick text. Until then the report has to stay in loading.
    EXPECT_TRUE(staysFalse(failedOrShown, 200));

    // The branches are known; the set-up has yet to make the first one active.
    arriving->addResult(
        QList<Branch>{{QStringLiteral("b-1"), QStringLiteral("Pusat"), std::nullopt}});
    arriving->finish();
    ASSERT_TRUE(waitUntil([&] { return assigned->state().hasValue(); }));
    // The active branch is overridden with none and stays so, which means that the report goes on
    // waiting up to the end of this test.
    EXPECT_TRUE(staysFalse(failedOrShown, 200));
    EXPECT_TRUE(f.api->lists().isEmpty());
}

TEST(ReportProvidersTest, APeriodChangeRebuildsOnce)
{
    ReportProviders f;
    f.start({"admin", StaffRole::Admin, Cloud::Answers});
    (void)f.outcome();
    // Taken after the first outcome, so that the reads of the first load are not counted with
    // those of the new period.
    const int before = f.builds;
    const int readsBefore = f.reads.load();
    f.container.read(reportPeriodProvider)->set(ReportPeriod::of(ReportPreset::Yesterday));
    // Checked right after set() and before any event loop runs, so the listener has to be told
    // within that call.
    EXPECT_EQ(f.builds, before + 1);
    (void)f.outcome();
    // Leaves time for a surplus second load to show up in the count below.
    QTest::qWait(50);
    EXPECT_EQ(f.reads.load() - readsBefore, 6); // one sales report: six reads
}

// A sale committed by anyone (here straight into the tables, as the till or the sync mirror
// does) reaches every report that reads orders, with no refresh by hand: the owner's local
// figures are read again, and a cashier's cloud report asks the cloud again.
TEST(ReportProvidersTest, ACommittedSaleShowsWithoutARefresh)
{
    // The seeded 1000 plus the 2000 sold below. Neither order is given a cost, so cogs stays 0.
    const std::pair<qint64, qint64> withSale{3000, 0};
    const struct
    {
        Case setup;
        std::optional<std::pair<qint64, qint64>> after; // none: the cloud's unchanged answer
    } cases[] = {
        {{"owner offline", StaffRole::Owner, Cloud::Answers, false}, withSale},
        {{"kasir", StaffRole::Kasir, Cloud::Answers}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setup.name);
        ReportProviders f;
        f.start(c.setup);
        (void)f.outcome();
        const int readsBefore = f.reads.load();
        // Holding the pointer keeps the old notifier alive, so a new one cannot get the same
        // address and the comparison below is reliable.
        const auto before = f.container.read(reportSalesProvider);
        // Writes on another thread and waits for the end, so the sale is in the tables before the
        // report is watched for a change.
        runAsync([db = f.db] {
            seedOrder(db->connection(),
                      {.id = "sold", .createdAt = at(2025, 3, 7, 11), .total = 2000});
        }).waitForFinished();
        ASSERT_TRUE(waitUntil([&] { return f.container.read(reportSalesProvider) != before; }));
        if (c.after) {
            using Figures = std::pair<qint64, qint64>;
            EXPECT_EQ(std::get<Figures>(f.outcome()), *c.after);
        } else {
            (void)f.outcome();
            // The cloud still answers 2000 after the local sale, so the figures cannot show the
            // reload. The number of reads does.
            EXPECT_GT(f.reads.load(), readsBefore);
        }
    }
}

// Each report follows the tables it is made of: a commit to one of them rebuilds the report, a
// commit elsewhere leaves it alone.
TEST(ReportProvidersTest, EachReportFollowsItsTables)
{
    ReportProviders f;
    f.start({"owner offline", StaffRole::Owner, Cloud::None, false});
    ProviderContainer &c = f.container;
    // The notifier each report holds now; a rebuild replaces it.
    const auto builds = [&c] {
        return QList<const void *>{
            c.read(reportPurchaseProvider).get(), c.read(reportFinanceProvider).get(),
            c.read(reportStockProvider).get(), c.read(reportAllCustomersProvider).get()};
    };
    // The four listeners keep the reports watched, so that a commit has something to rebuild.
    // Their callbacks are empty because the test compares notifiers instead.
    c.listen<std::shared_ptr<FutureNotifier<Reports::PurchaseReport>>>(reportPurchaseProvider, &c,
                                                                       [](const auto &) {});
    c.listen<std::shared_ptr<FutureNotifier<Reports::FinanceReport>>>(reportFinanceProvider, &c,
                                                                      [](const auto &) {});
    c.listen<std::shared_ptr<FutureNotifier<Reports::StockReport>>>(reportStockProvider, &c,
                                                                    [](const auto &) {});
    c.listen<std::shared_ptr<FutureNotifier<QList<Reports::CustomerLine>>>>(
        reportAllCustomersProvider, &c, [](const auto &) {});

    const struct
    {
        const char *table;
        QString sql;
        // An index into the list that builds() returns: 0 purchase, 1 finance, 2 stock, 3
        // customers. The two orders must stay the same.
        int rebuilt; // which of the four reports reads it
    } cases[] = {
        {"purchase",
         QStringLiteral("INSERT INTO purchase (id, number, supplier_name, status, created_at) "
                        "VALUES ('p1', 'PO-1', 'Toko', 'Completed', 1);"),
         0},
        {"account_statements",
         QStringLiteral("INSERT INTO account_statements (id, number) VALUES ('s1', 'ST-1');"), 1},
        {"stocks",
         QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at) "
                        "VALUES ('i1', 'In', 5, 5, 1);"),
         2},
        {"customers", QStringLiteral("INSERT INTO customers (id, name) VALUES ('c1', 'Budi');"), 3},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.table);
        // Taken anew for each row, since the rows before it have already replaced some of the
        // notifiers.
        const QList<const void *> before = builds();
        runAsync([db = f.db, sql = k.sql] {
            db->connection().executeScript(sql);
        }).waitForFinished();
        ASSERT_TRUE(waitUntil([&] { return builds()[k.rebuilt] != before[k.rebuilt]; }));
        // The report that was meant to change is left out of this check, so a further rebuild of
        // it does not count as a failure. The other three must keep their notifier.
        EXPECT_TRUE(staysFalse([&] {
            const QList<const void *> now = builds();
            for (int i = 0; i < now.size(); ++i) {
                if (i != k.rebuilt && now[i] != before[i])
                    return true;
            }
            return false;
        }));
    }
}

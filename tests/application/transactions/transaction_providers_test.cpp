/*
 * Checks where the transaction providers get their data: from local tables when offline, and from
 * the cloud for a cashier who is online. The fixture overrides connectivity, role, branch and DAOs
 * in a container, and each test then inserts orders, reads a provider and waits for it to settle.
 * Cloud answers are scripted request by request, so a read that asks for something else does not
 * get the expected rows. Overrides made by a test itself come before its first read.
 */
#include "application/transactions/transaction_providers.h"

#include "application/finance/finance_fixture.h"
#include "foundation/models/staff_role.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "support/fake_cloud_read_api.h"
#include "support/provider_answer.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Providers : FinanceFixture
{
    // The defaults describe an owner without a branch and without a cloud reader. The assigned
    // branches matter to the cashier test, the operational branch to the held orders and the
    // cashier test.
    Providers(bool online, std::shared_ptr<FakeCloudReadApi> reader = nullptr,
              StaffRole role = StaffRole::Owner, std::optional<QString> branch = std::nullopt,
              QList<Branch> assigned = {})
        : cloud(std::move(reader))
    {
        container.overrideWithValue(isOnlineProvider, online);
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, recorder);
        container.overrideWithValue(orderQueryDaoProvider, std::make_shared<OrderQueryDao>(db));
        container.overrideWithValue(orderDaoProvider, std::make_shared<OrderDao>(db));
        container.overrideWithValue(stockDaoProvider, std::make_shared<StockDao>(db));
        container.overrideWithValue(statementDaoProvider, std::make_shared<StatementDao>(db));
        container.overrideWithValue(productionDaoProvider, std::make_shared<ProductionDao>(db));
        container.overrideWithValue(settingDaoProvider, std::make_shared<SettingDao>(db));
        // The type is spelled out because a bare nullptr gives the template nothing to deduce it
        // from.
        container.overrideWithValue<std::shared_ptr<SyncService>>(loyaltyRecoverySyncProvider,
                                                                  nullptr);
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, cloud);
        container.overrideWithValue(effectiveRoleProvider, role);
        container.overrideWithValue(operationalBranchProvider, branch);
        container.overrideWithValue(accessibleBranchesProvider,
                                    answeredNotifier(std::move(assigned)));
    }

    // Order n gets id o<n> and a creation time n units before Now, so a higher number is an older
    // order and each positive n falls in a range ending at Now. Every order totals 100 and belongs
    // to customer ani, and without a branch the column is stored as SQL NULL.
    void order(int n, const char *status = "Completed", const char *branch = nullptr)
    {
        sql("INSERT INTO orders (id, number, status, subtotal, total, payment_method, customer,"
            " created_at, branch) VALUES (?, ?, ?, 100, 100, 'cash', 'ani', ?, ?)",
            {QStringLiteral("o%1").arg(n), QStringLiteral("SO-%1").arg(n), status, Now - n,
             branch ? SqlValue(QString::fromUtf8(branch)) : SqlValue()});
    }

    // The settled state of a future provider: its value or its failure.
    template<typename T>
    AsyncValue<T> settled(const NotifierProvider<FutureNotifier<T>> &provider)
    {
        // Subscribes with an empty callback first, so the provider has a listener during the wait.
        // The outcome of the wait is ignored: after a timeout the returned state is still loading,
        // and the caller's check for a value or an error fails.
        container.listen<std::shared_ptr<FutureNotifier<T>>>(provider, nullptr,
                                                             [](const auto &) {});
        (void)waitUntil([&] { return !container.read(provider)->state().isLoading(); });
        return container.read(provider)->state();
    }

    std::shared_ptr<FakeCloudReadApi> cloud;
    // Declared last, so it is destroyed first, while the cloud reader and the database of the base
    // fixture still exist.
    ProviderContainer container;
};

} // namespace

// Fifty orders fill the first page exactly, the edge case where the length alone cannot tell
// whether more rows follow.
TEST(TransactionProvidersTest, TheHistoryPagesByFiftyUntilAShortPage)
{
    Providers p(false);
    // One transaction covers the fifty inserts instead of a commit for each.
    p.db.connection().transaction([&] {
        for (int i = 1; i <= 50; ++i)
            p.order(i);
    });
    const TxFilter filter{.from = 0, .to = FinanceFixture::Now};
    const auto &member = transactionsProvider(filter);
    p.container.listen<std::shared_ptr<TransactionsPaged>>(member, nullptr, [](const auto &) {});
    const std::shared_ptr<TransactionsPaged> list = p.container.read(member);
    // Items already loaded stay visible while a further page is fetched, so having a value is not
    // enough: loadingMore must be false as well.
    const auto settle = [&] {
        (void)waitUntil([&] {
            const auto &state = list->state();
            return state.hasValue() && !state.isLoading() && !state.value().loadingMore;
        });
    };
    settle();
    ASSERT_EQ(list->state().value().items.size(), 50);
    EXPECT_TRUE(list->state().value().hasMore); // a page of exactly 50 asks for another
    list->loadMore();
    settle();
    // The second page comes back empty, so the list stays at 50, and this short page clears
    // hasMore.
    EXPECT_EQ(list->state().value().items.size(), 50);
    EXPECT_FALSE(list->state().value().hasMore);
    // A separate but equal filter must lead to the same list object, which shows that the provider
    // is looked up by the filter's value.
    EXPECT_EQ(p.container.read(transactionsProvider(TxFilter(filter))), list);
}

TEST(TransactionProvidersTest, OfflineTheReadsComeFromTheLocalTables)
{
    // The cloud has no answers: any read of it would fail the test.
    Providers p(false, std::make_shared<FakeCloudReadApi>(), StaffRole::Owner,
                QStringLiteral("b1"));
    // One completed order without a branch and two held ones in different branches, so each read
    // below has rows it must leave out.
    p.order(1);
    p.order(2, "Saved", "b1");
    p.order(3, "Saved", "b2");
    p.sql("INSERT INTO setting_payment_methods (name, label, type, status) VALUES"
          " ('cash', 'Tunai', 'cash', 'active'), ('old', 'Lama', 'cash', 'inactive')");
    // Set before the summary is read, with a range wide enough to take in the orders above.
    p.container.read(txFilterProvider)->set(TxFilter{.from = 0, .to = FinanceFixture::Now});

    // Only o1 counts, for one order and a total of 100; the held orders o2 and o3 add nothing.
    EXPECT_EQ(awaitAnswer(p.container, transactionsSummaryProvider), (TxSummary{1, 100}));
    const std::optional<QList<TransactionListItem>> held =
        awaitAnswer(p.container, savedOrdersProvider);
    ASSERT_TRUE(held.has_value());
    // The operational branch is b1, so o3 of branch b2 is left out.
    ASSERT_EQ(held->size(), 1);
    EXPECT_EQ(held->first().id, QStringLiteral("o2"));
    const auto methods = awaitAnswer(p.container, txPaymentMethodsProvider);
    ASSERT_TRUE(methods.has_value());
    EXPECT_EQ(methods->size(), 2); // inactive methods stay filterable
    EXPECT_TRUE(p.cloud->lists().isEmpty());
}

// Each case builds its own fixture and asks for the orders of the same customer. Four are refused
// with a text for the user and one is answered from the cloud.
TEST(TransactionProvidersTest, ACashierReadsCustomerOrdersOnlyOfAnAssignedBranch)
{
    const QList<Branch> pusat{{QStringLiteral("b1"), QStringLiteral("Pusat"), std::nullopt}};
    // The two cases without a reader share branch and assignment and differ only in
    // awaitsMigration, so that flag alone decides which text the cashier sees. An empty failure
    // marks the case that must succeed.
    const struct
    {
        const char *name;
        bool withReader;
        std::optional<QString> branch;
        QString failure;
        QList<Branch> assigned;
        // A Pro shop whose data the owner has not moved to the cloud yet.
        bool awaitsMigration = false;
    } cases[] = {
        {"no branch assigned", true, std::nullopt, "Pilih outlet yang ditugaskan.", {}},
        {"no reader", false, QStringLiteral("b1"), "Pilih outlet yang ditugaskan.", pusat},
        {"shop not in the cloud yet", false, QStringLiteral("b1"), staffAwaitsMigrationText, pusat,
         true},
        {"not assigned", true, QStringLiteral("b9"), "Outlet tidak diizinkan.", pusat},
        {"assigned", true, QStringLiteral("b1"), {}, pusat},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto cloud = c.withReader ? std::make_shared<FakeCloudReadApi>() : nullptr;
        if (cloud) {
            // The answer belongs to this exact request: completed, not deleted, of customer ani
            // and in branch b1, newest first. A read that dropped the branch condition would not
            // match it.
            cloud->onList({"Orders",
                           "id,number,total,status,order_type,created_at,payment_method,"
                           "customer.name",
                           Json{{"_and",
                                 {{{"is_deleted", {{"_neq", true}}}},
                                  {{"status", {{"_eq", "Completed"}}}},
                                  {{"customer", {{"_eq", "ani"}}}},
                                  {{"branch", {{"_eq", "b1"}}}}}}},
                           "-created_at"},
                          {Json{{"id", "c1"}}});
            // Scripted with an empty list, so a lookup of payment methods during the read does not
            // meet an unscripted request.
            cloud->onList({"SettingPaymentMethods", "name,label", Json(), {}, -1, 0}, {});
        }
        Providers p(true, cloud, StaffRole::Kasir, c.branch, c.assigned);
        // These two overrides come after the fixture is built but before settled() makes the first
        // read of the provider.
        p.container.overrideWithValue(appModeProvider, AppMode::Pro);
        p.container.overrideWithValue(cloudDirectProvider, !c.awaitsMigration);
        p.order(1); // a local order of the customer, never shown to a cashier
        const AsyncValue<QList<TransactionListItem>> state =
            p.settled(customerTransactionsProvider(QStringLiteral("ani")));
        if (c.failure.isEmpty()) {
            ASSERT_TRUE(state.hasValue());
            ASSERT_EQ(state.value().size(), 1);
            // The id c1 exists only in the scripted answer, while the local order is o1, so this
            // proves the row came from the cloud.
            EXPECT_EQ(state.value().first().id, QStringLiteral("c1"));
            continue;
        }
        ASSERT_TRUE(state.hasError());
        // Rethrown to get at the text for the user. An exception of another type is not caught
        // here and fails the test.
        try {
            std::rethrow_exception(state.error());
        } catch (const AppException &error) {
            EXPECT_EQ(error.userText(), c.failure);
        }
    }
}

/*
 * Checks the finance providers against a local database and a scripted cloud: paging of the
 * statement list, sharing of one list between equal filters, and the choice between cloud and
 * local answers. The fixture overrides connectivity, recorder, DAOs and cloud reader in its own
 * container. Cloud replies are scripted before the providers are read. Results arrive
 * asynchronously, so the tests go through answer(), list() or settle() before they look at a
 * state.
 */
#include "application/finance/finance_providers.h"

#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/json.h"
#include "application/finance/finance_fixture.h"
#include "support/fake_cloud_read_api.h"
#include "support/provider_answer.h"
#include "support/wait.h"

#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kWithAccount =
    QStringLiteral("number,type,amount,created_at,description,account.id,account.name");
const Json kValid =
    Json::parse(R"({"_and":[{"is_deleted":{"_neq":true}},{"account":{"_nnull":true}}]})");

std::exception_ptr serverError()
{
    return std::make_exception_ptr(HttpException(500, QStringLiteral("Server error")));
}

struct Providers : FinanceFixture
{
    // Without a reader the cloud provider yields null although the app counts as online, so the
    // lists then come from the local tables.
    explicit Providers(std::shared_ptr<CloudReadApi> reader = nullptr)
    {
        container.overrideWithValue(isOnlineProvider, true);
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, recorder);
        // These are new DAO objects, but they work on the base fixture's database, so rows written
        // with statement() are visible to the providers.
        container.overrideWithValue(accountDaoProvider, std::make_shared<AccountDao>(db));
        container.overrideWithValue(statementDaoProvider, std::make_shared<StatementDao>(db));
        container.overrideWithValue(settingDaoProvider, std::make_shared<SettingDao>(db));
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider,
                                                                   std::move(reader));
    }

    template<typename T>
    [[nodiscard]] std::optional<T> answer(const NotifierProvider<FutureNotifier<T>> &provider)
    {
        return awaitAnswer(container, provider);
    }

    // The list of the filter once its first page (or, after loadMore, the next) has landed.
    std::shared_ptr<StatementsPaged> list(const StmtFilter &filter)
    {
        const auto &member = statementsPagedProvider(filter);
        // The empty listener is registered before the read, so the list has a subscriber while its
        // page loads and afterwards.
        container.listen<std::shared_ptr<StatementsPaged>>(member, nullptr, [](const auto &) {});
        const std::shared_ptr<StatementsPaged> notifier = container.read(member);
        settle(*notifier);
        return notifier;
    }
    // Waits until a value is present and neither the first load nor a further page is under way.
    // The value is touched only after hasValue(). A timeout is not reported here; it shows up in
    // the assertions of the caller.
    static void settle(const StatementsPaged &notifier)
    {
        (void)waitUntil([&] {
            const auto &state = notifier.state();
            return state.hasValue() && !state.isLoading() && !state.value().loadingMore;
        });
    }

    // As a member of the derived struct it is destroyed before the base destructor waits for the
    // thread pool.
    ProviderContainer container;
};

} // namespace

TEST(FinanceProvidersTest, TheHistoryComesInPagesOfFiftyAndEqualFiltersShareOneList)
{
    Providers p;
    p.db.connection().transaction([&] {
        // Counted from the newest, row 62 stands alone and rows 61 to 14 form 24 pairs, which
        // makes 49. The fiftieth place therefore falls inside the pair 13 and 12, whose times are
        // equal, so a page cut by time alone could repeat or skip one of them.
        for (int i = 1; i <= 62; ++i) {
            // Pairs share a second, as the two sides of a transfer do.
            p.statement(QStringLiteral("s%1").arg(i), QStringLiteral("TRX/%1").arg(i), "bank", i,
                        FinanceFixture::Now + i / 2);
        }
    });
    // The fixture's own statement belongs to "kas", so this filter leaves exactly the 62 rows
    // written above.
    const StmtFilter filter{.account = "bank"};
    const std::shared_ptr<StatementsPaged> list = p.list(filter);
    ASSERT_EQ(list->state().value().items.size(), 50);
    EXPECT_TRUE(list->state().value().hasMore);

    list->loadMore();
    Providers::settle(*list);
    const PagedState<StatementRow> all = list->state().value();
    ASSERT_EQ(all.items.size(), 62);
    EXPECT_FALSE(all.hasMore);
    QSet<QString> numbers;
    for (const StatementRow &row : all.items)
        numbers.insert(row.number);
    EXPECT_EQ(numbers.size(), 62); // no row twice, none skipped

    // Equal filters must give the same provider object, not just an equal one, because the
    // addresses are compared. A filter that differs in one field gets a provider of its own.
    EXPECT_EQ(&statementsPagedProvider(StmtFilter{.account = "bank"}),
              &statementsPagedProvider(filter));
    EXPECT_EQ(p.container.read(statementsPagedProvider(StmtFilter{.account = "bank"})), list);
    EXPECT_NE(&statementsPagedProvider(StmtFilter{.account = "bank", .category = StmtCat::Income}),
              &statementsPagedProvider(filter));
    // Equal filters need equal hashes, or a hash lookup would miss the existing list.
    EXPECT_EQ(qHash(filter), qHash(StmtFilter{.account = "bank"}));
}

TEST(FinanceProvidersTest, AFailingCloudAnswersFromTheLocalTables)
{
    auto cloud = std::make_shared<FakeCloudReadApi>();
    cloud->onList({"Accounts", "id,type,subtype,name,description",
                   Json::parse(R"({"is_deleted":{"_neq":true}})"), "name"},
                  {}, serverError());
    cloud->onList({"AccountStatements", kWithAccount, kValid, "-created_at", -1, 0}, {},
                  serverError());
    cloud->onList({"AccountStatements", kWithAccount, kValid, "-created_at", 50, 0}, {},
                  serverError());
    Providers p(cloud);

    const std::optional<QList<AccountWithBalance>> balances = p.answer(accountsBalanceProvider);
    ASSERT_TRUE(balances);
    ASSERT_EQ(balances->size(), 1);
    // The figure is the fixture's opening statement, which is the only money in the local tables.
    EXPECT_EQ(balances->first().balance, 10000);
    EXPECT_EQ(p.answer(totalCashBankProvider), 10000);
    const std::optional<QList<Account>> accounts = p.answer(accountsProvider);
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->first().name, QStringLiteral("Kas"));
    EXPECT_EQ(p.list({})->state().value().items.first().number, QStringLiteral("TRX/250309/001"));
}

TEST(FinanceProvidersTest, TheCloudAnswersWhenItCan)
{
    auto cloud = std::make_shared<FakeCloudReadApi>();
    // The row for this read has no number, so the "TRX/cloud" expected from the list can only come
    // from the next one. The local tables would give 10000 and TRX/250309/001 instead.
    cloud->onList({"AccountStatements", kWithAccount, kValid, "-created_at", -1, 0},
                  {Json{{"amount", 123}, {"account", "x"}}});
    cloud->onList({"AccountStatements", kWithAccount, kValid, "-created_at", 50, 0},
                  {Json{{"number", "TRX/cloud"}, {"amount", 123}}});
    Providers p(cloud);
    EXPECT_EQ(p.answer(totalCashBankProvider), 123);
    EXPECT_EQ(p.list({})->state().value().items.first().number, QStringLiteral("TRX/cloud"));
}

/*
 * Checks how the stock lists, filters and summary load, page and refresh when read through a
 * provider container. Each test builds a container whose connectivity, databases and cloud API are
 * overridden, watches a provider, and waits for its notifier to settle on an expected state. Rows
 * come either from a local database or from scripted cloud replies, depending on the online flag
 * and the API passed in. Loading is asynchronous, so a provider has to stay watched while a test
 * waits, and a state seen during loading does not count.
 */
#include "application/stock/stock_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/local/daos/stock_dao.h"
#include "application/stock/data/stock_repository.h"
#include "support/catalogue_fixture.h"
#include "support/fake_cloud_read_api.h"
#include "support/wait.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Holds the first read of the unfiltered item page until released.
class GatedApi final : public CloudReadApi
{
public:
    // The base class is initialised before the members, so the scope is read while the pointer is
    // still valid and only then is it moved into the member.
    explicit GatedApi(std::shared_ptr<FakeCloudReadApi> cloud)
        : CloudReadApi(cloud->scope())
        , m_cloud(std::move(cloud))
    {}

    QList<Json> list(const QString &collection, const QString &fields, const Json &filter,
                     const QString &sort, int limit, int offset) override
    {
        // A limit of 50 marks the paged read. The same collection read without that limit passes
        // straight through, which lets a filtered load finish while the first page is still held.
        // The semaphore starts at zero, so the paged read blocks its thread until release is
        // called.
        if (collection == "Items" && limit == 50)
            m_gate.acquire();
        return m_cloud->list(collection, fields, filter, sort, limit, offset);
    }
    // Adds one permit, enough for one held read. A permit added before a read arrives is kept, so
    // the order of the two does not matter, and a surplus release does no harm.
    void release() { m_gate.release(); }

private:
    std::shared_ptr<FakeCloudReadApi> m_cloud;
    QSemaphore m_gate;
};

struct StockProviders : CatalogueFixture
{
    // The defaults describe a lite shop: no cloud API and a null sync recorder. With pro set, the
    // recorder of the base fixture is used, so ids mapped through it are known to the code under
    // test.
    explicit StockProviders(bool online, std::shared_ptr<CloudReadApi> cloud = nullptr,
                            bool pro = false)
    {
        container.overrideWithValue(isOnlineProvider, online);
        // The reads follow the tables of the app's store and the stock branch (none in lite).
        container.overrideWithValue(appDatabaseProvider, app);
        container.overrideWithValue(stockBranchProvider, std::optional<QString>());
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider,
                                                                   pro ? recorder : nullptr);
        // The ledger is read from the base fixture's database here, not from app. Tests that need
        // reads to react to commits call onAppStore first, which points the DAO at the same store
        // that the app database provider returns.
        container.overrideWithValue(stockDaoProvider, std::make_shared<StockDao>(db));
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider,
                                                                   std::move(cloud));
        product("p", "Kopi");
    }

    // Keeps the list watched and waits for a settled state that satisfies done.
    template<typename N>
    bool settles(const Provider<std::shared_ptr<N>> &provider,
                 const std::function<bool(const typename N::State &)> &done)
    {
        // Listening keeps the provider alive between polls, and owner lives as long as the
        // fixture, so the subscription outlasts this call. A value that is still being reloaded is
        // rejected by the isLoading check, which keeps an old page from satisfying done too early.
        container.listen<std::shared_ptr<N>>(provider, &owner, [](const auto &) {});
        return waitUntil([&] {
            const auto state = container.read(provider)->state();
            return !state.isLoading() && done(state);
        });
    }

    // Reads and writes the ledger in the app's store, whose commits the reads follow.
    void onAppStore()
    {
        container.overrideWithValue(stockDaoProvider, std::make_shared<StockDao>(*app));
    }
    void appSql(const QString &statement, const SqlArgs &args = {})
    {
        // The statement runs on a worker and this call blocks until it has finished, so the row is
        // committed by the time the test goes on. The lambda holds its own copies, including a
        // share of the database.
        runAsync([app = app, statement, args] {
            app->connection().execute(statement, args);
        }).waitForFinished();
    }

    // Members are destroyed in reverse order: the container goes first, while the database and the
    // object that owns the subscriptions still exist.
    QObject owner;
    std::shared_ptr<AppDatabase> app =
        std::make_shared<AppDatabase>(TestDatabase::openConnection());
    ProviderContainer container;
};

// Returns an empty list when there is no value yet, so a predicate can compare ids without first
// checking for one.
template<typename T>
QStringList itemIds(const AsyncValue<PagedState<T>> &state)
{
    QStringList out;
    if (state.hasValue()) {
        for (const T &row : state.value().items)
            out << row.itemId;
    }
    return out;
}

} // namespace

TEST(StockProvidersTest, AFullPageLeavesMoreRowsAndAnEmptyNextPageClearsIt)
{
    StockProviders lite(false);
    // Ids are padded to two digits, i00 to i49, which makes exactly 50 items and fills one page to
    // the brim.
    for (int i = 0; i < 50; ++i)
        lite.item(QStringLiteral("i%1").arg(i, 2, 10, QLatin1Char('0')), "p");
    const auto &list = itemBalancesProvider(QString());
    ASSERT_TRUE(lite.settles<ItemBalancesPaged>(list, [](const auto &state) {
        return state.hasValue() && state.value().items.size() == 50;
    }));
    // A full page cannot tell whether it was the last one, so more rows are assumed until a
    // further read comes back empty.
    EXPECT_TRUE(lite.container.read(list)->state().value().hasMore);

    lite.container.read(list)->loadMore();
    // The second page starts after row 50 and finds nothing. That must clear hasMore and leave the
    // 50 loaded rows in place.
    ASSERT_TRUE(lite.settles<ItemBalancesPaged>(list, [](const auto &state) {
        return !state.value().hasMore && !state.value().loadingMore;
    }));
    EXPECT_EQ(lite.container.read(list)->state().value().items.size(), 50);
}

TEST(StockProvidersTest, ANewFilterReloadsFromTheFirstPageAndDropsTheOlderPage)
{
    auto cloud = std::make_shared<FakeCloudReadApi>();
    auto gated = std::make_shared<GatedApi>(cloud);
    const Json live = Json::parse(R"({"is_deleted":{"_neq":true}})");
    const Json active =
        Json::parse(R"({"_and":[{"is_deleted":{"_neq":true}},{"stock_enabled":{"_eq":true}}]})");
    const QString fields = "id,name,product.id,product.name";
    const auto row = [](const char *id) {
        return Json{{"id", id}, {"name", id}, {"product", {{"id", "p"}, {"name", "Kopi"}}}};
    };
    // Only c1 has a stock row, with quantity 3. c2 has none and so counts as out of stock, which
    // makes it the single match for the Out filter.
    cloud->onList({"Stocks", "qty,item.id", live}, {Json{{"qty", 3}, {"item", "c1"}}});
    cloud->onList({"Items", fields, active, "product.name", 50, 0}, {row("c1"), row("c2")});
    // The same items are scripted a second time without a page limit. This is the read the gate
    // lets through, so the filtered list can be built from it.
    cloud->onList({"Items", fields, active, "product.name"}, {row("c1"), row("c2")});
    StockProviders pro(true, gated);
    // A failed check must not leave the held read blocking its worker.
    const auto unblock = qScopeGuard([&gated] { gated->release(); });
    const auto &list = itemBalancesProvider(QString());
    // The list is watched before the filter is set, so that the unfiltered read is the older of
    // the two.
    pro.container.listen<std::shared_ptr<ItemBalancesPaged>>(list, &pro.owner, [](const auto &) {});

    pro.container.read(stockFilterProvider)->set({.level = StockLevel::Out});
    ASSERT_TRUE(pro.settles<ItemBalancesPaged>(
        list, [](const auto &state) { return itemIds(state) == QStringList{"c2"}; }));
    gated->release(); // the unfiltered first page lands late
    // Gives the late page time to arrive and be processed. Checking at once would pass even if the
    // old page were about to overwrite the filtered list.
    QTest::qWait(100);
    EXPECT_EQ(itemIds(pro.container.read(list)->state()), QStringList{"c2"});
}

TEST(StockProvidersTest, BalancesAndMovementsFollowACommitToTheLedgerWhoeverMadeIt)
{
    StockProviders lite(false);
    lite.onAppStore();
    lite.appSql("INSERT INTO products (id, name, type) VALUES ('p1', 'Teh', 'Single')");
    lite.appSql("INSERT INTO items (id, product, type, name, price, cost, item_role, "
                "stock_enabled) VALUES ('i1', 'p1', 'Single', 'i1', 1000, 500.0, 'sellable', 1)");
    // The stock column is written as 0 each time, so the expected balances can come only from
    // adding up qty: 4 after the first movement, then 4 + 3 = 7.
    const QString movement = "INSERT INTO stocks (item, type, qty, stock, created_at) "
                             "VALUES ('i1', 'In', ?, 0, 1700000000)";
    lite.appSql(movement, {4});
    const auto &balances = itemBalancesProvider(QString());
    ASSERT_TRUE(lite.settles<ItemBalancesPaged>(
        balances, [](const auto &state) { return state.value().items.value(0).balance == 4; }));
    ASSERT_TRUE(lite.settles<AllMovementsPaged>(
        allMovementsProvider, [](const auto &state) { return state.value().items.size() == 1; }));

    // No revision moves: the commit alone tells the lists.
    lite.appSql(movement, {3});
    EXPECT_TRUE(lite.settles<ItemBalancesPaged>(
        balances, [](const auto &state) { return state.value().items.value(0).balance == 7; }));
    EXPECT_TRUE(lite.settles<AllMovementsPaged>(
        allMovementsProvider, [](const auto &state) { return state.value().items.size() == 2; }));
}

TEST(StockProvidersTest, AnItemHistoryOfACloudIdReadsTheLocalLedgerOffline)
{
    StockProviders pro(false, std::make_shared<FakeCloudReadApi>(), true);
    pro.item("i1", "p");
    pro.stock("i1", 4);
    pro.stock("i1", -1);
    // The history is asked for by cloud id while offline. The mapping leads it back to the local
    // item i1, whose two movements are then found.
    pro.recorder->putMapping("Items", "i1", "cloud-i1");
    EXPECT_TRUE(pro.settles<ItemMovementsPaged>(
        itemMovementsProvider(QStringLiteral("cloud-i1")),
        [](const auto &state) { return state.hasValue() && state.value().items.size() == 2; }));

    pro.sql("INSERT INTO stock_cards (id, number, created_at) VALUES ('k1', 'SC-1', 1)");
    // Only the movement of 4 is put on the card, not the one of -1, so the card's history must
    // have one row where the item's has two.
    pro.sql("UPDATE stocks SET stock_card = 'k1' WHERE qty = 4");
    pro.recorder->putMapping("StockCards", "k1", "cloud-k1");
    EXPECT_TRUE(pro.settles<CardMovementsPaged>(
        cardMovementsProvider(QStringLiteral("cloud-k1")),
        [](const auto &state) { return state.hasValue() && state.value().items.size() == 1; }));
}

TEST(StockProvidersTest, FilterAndSearchReturnToTheirDefaultsOnceUnwatched)
{
    StockProviders lite(false);
    {
        // The screen is destroyed at the end of this block, and its two subscriptions end with it.
        // Nothing else watches the providers.
        QObject screen;
        lite.container.listen<std::shared_ptr<ValueNotifier<StockFilter>>>(
            stockFilterProvider, &screen, [](const auto &) {});
        lite.container.listen<std::shared_ptr<ValueNotifier<QString>>>(
            stockBalanceSearchProvider, &screen, [](const auto &) {});
        lite.container.read(stockFilterProvider)->set({.categoryId = "cat"});
        lite.container.read(stockBalanceSearchProvider)->set("kopi");
        EXPECT_TRUE(lite.container.read(stockFilterProvider)->state().isActive());
    }
    // Lets pending events run after the last listener has gone, before the values are read again.
    QCoreApplication::processEvents();
    EXPECT_EQ(lite.container.read(stockFilterProvider)->state(), StockFilter());
    EXPECT_EQ(lite.container.read(stockBalanceSearchProvider)->state(), QString());
}

TEST(StockProvidersTest, SummaryFallsBackToTheLedgerWhenTheCloudCannotBeReached)
{
    auto cloud = std::make_shared<FakeCloudReadApi>();
    // The reply is scripted as a connection error, although the connectivity provider says the
    // device is online.
    cloud->onList({"Items", "id,name,product.id,product.name",
                   Json::parse(R"({"_and":[{"is_deleted":{"_neq":true}},)"
                               R"({"stock_enabled":{"_eq":true}}]})"),
                   "product.name"},
                  {},
                  std::make_exception_ptr(
                      HttpException(HttpFailureKind::ConnectionError, QStringLiteral("down"))));
    StockProviders pro(true, cloud, true);
    pro.item("i1", "p");
    pro.stock("i1", 2);
    const auto &summary = stockSummaryProvider(5);
    pro.container.listen<std::shared_ptr<FutureNotifier<StockSummary>>>(summary, &pro.owner,
                                                                        [](const auto &) {});
    // The only item has a local balance of 2 and the cloud read fails, so a summary with that
    // total has to come from the ledger.
    EXPECT_TRUE(waitUntil([&] {
        const auto state = pro.container.read(summary)->state();
        return state.hasValue() && state.value() == StockSummary{2, 1, 1};
    }));
}

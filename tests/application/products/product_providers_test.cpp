/*
 * Runs the product and category providers in a real container whose outer dependencies are
 * replaced by in-memory databases and a fake cloud. Providers sets up those overrides for Lite or
 * Pro mode, and a test then reads a provider and waits for its answer, since results arrive
 * asynchronously. RememberingApi stands between the providers and the fake, so that the fake
 * counts only reads that were not answered from memory. Overrides have to be in place before a
 * provider that depends on them is read.
 */
#include "application/products/product_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/json.h"
#include "data/local/app_database.h"
#include "data/local/daos/category_dao.h"
#include "data/local/daos/product_dao.h"
#include "data/local/daos/stock_dao.h"
#include "application/categories/category_providers.h"
#include "application/products/data/product_repository.h"
#include "support/catalogue_fixture.h"
#include "support/fake_cloud_read_api.h"
#include "support/provider_answer.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

namespace {

const Json kLive = Json::parse(R"({"is_deleted":{"_neq":true}})");

// Like the real API, a read session answers a repeated read from its first answer.
class RememberingApi final : public CloudReadApi
{
public:
    // The base class is initialised before the member, so the scope is read while the pointer
    // still holds the fake, before it is moved away.
    explicit RememberingApi(std::shared_ptr<FakeCloudReadApi> cloud)
        : CloudReadApi(cloud->scope())
        , m_cloud(std::move(cloud))
    {}

    QList<Json> list(const QString &collection, const QString &fields, const Json &filter,
                     const QString &sort, int limit, int offset) override
    {
        // The colon keeps limit and offset apart: without it, limit 1 with offset 11 and limit 11
        // with offset 1 would both end in 111.
        const std::string key = QStringList{collection, fields, sort}.join('|').toStdString()
                                + filter.dump() + std::to_string(limit) + ':'
                                + std::to_string(offset);
        // Held during the inner read as well, so a second caller with the same key waits and gets
        // the stored answer instead of starting another read. If the inner read throws, nothing is
        // stored and the next call tries again.
        const std::lock_guard lock(m_mutex);
        if (!m_answers.contains(key))
            m_answers[key] = m_cloud->list(collection, fields, filter, sort, limit, offset);
        return m_answers[key];
    }
    std::shared_ptr<CloudReadApi> readSession() override
    {
        // A new session starts with no answers but shares the fake, so reads are remembered within
        // one session only while the fake's count runs across all of them.
        return std::make_shared<RememberingApi>(m_cloud);
    }

private:
    std::shared_ptr<FakeCloudReadApi> m_cloud;
    std::mutex m_mutex;
    std::map<std::string, QList<Json>> m_answers;
};

int readsOf(const FakeCloudReadApi &cloud, const QString &collection)
{
    int count = 0;
    for (const FakeCloudReadApi::Read &read : cloud.lists())
        count += read.collection == collection ? 1 : 0;
    return count;
}

// Starts from the fixture's database and recorder and adds a container on top. A test without a
// reader leaves the cloud pointer null.
struct Providers : CatalogueFixture
{
    explicit Providers(AppMode mode, std::shared_ptr<CloudReadApi> reader = nullptr)
        : cloud(std::move(reader))
    {
        container.overrideWithValue(appModeProvider, mode);
        container.overrideWithValue(isOnlineProvider, true);
        container.overrideWithValue(effectiveRoleProvider, StaffRole::Owner);
        container.overrideWithValue(operationalBranchProvider,
                                    std::optional<QString>(QStringLiteral("b1")));
        container.overrideWithValue(syncStoreProvider, store);
        // Lite gets no recorder. The type is spelled out so that the pointer is stored as the type
        // the provider hands out.
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(
            syncRecorderProvider, mode == AppMode::Pro ? recorder : nullptr);
        container.overrideWithValue(productDaoProvider, std::make_shared<ProductDao>(db));
        container.overrideWithValue(stockDaoProvider, std::make_shared<StockDao>(db));
        container.overrideWithValue(categoryDaoProvider, std::make_shared<CategoryDao>(db));
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, cloud);
    }

    template<typename T>
    [[nodiscard]] std::optional<T> answer(const NotifierProvider<FutureNotifier<T>> &provider)
    {
        return awaitAnswer(container, provider);
    }

    std::shared_ptr<CloudReadApi> cloud;
    // The store keeps working on this database, so it is declared first and destroyed last of the
    // two. The container comes after both and is gone before them.
    std::shared_ptr<SyncDatabase> syncDb = std::make_shared<SyncDatabase>(
        std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    std::shared_ptr<SyncStore> store = std::make_shared<SyncStore>(*syncDb);
    ProviderContainer container;
};

TEST(ProductProvidersTest, StockFiguresAreKnownInLiteAndAfterTheFirstFullStockPull)
{
    EXPECT_EQ(Providers(AppMode::Lite).answer(stockFilterAvailableProvider), true);

    Providers pro(AppMode::Pro);
    // Nothing has been pulled yet: the store is new and holds no watermark for stocks.
    EXPECT_EQ(pro.answer(stockFilterAvailableProvider), false);
    // The watermark goes in before the bump, so that it is there when the bump makes the provider
    // look again.
    pro.store->setWatermark("Stocks", "2026-01-01T00:00:00Z");
    pro.container.read(collectionRevisionProvider(QStringLiteral("Stocks")))->bump();
    EXPECT_TRUE(waitUntil([&] {
        const AsyncValue<bool> state = pro.container.read(stockFilterAvailableProvider)->state();
        return state.hasValue() && state.value();
    }));
}

TEST(ProductProvidersTest, ThePagesOfOneBuildShareOneReadOfEachCollection)
{
    auto cloud = std::make_shared<FakeCloudReadApi>();
    QList<Json> items;
    QList<Json> products;
    for (int i = 0; i < 120; ++i) {
        // Padded to three digits so that text order equals number order. Unpadded, "Produk p99"
        // would sort last instead of "Produk p119".
        const std::string id = QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
        items.append(Json{{"id", "i" + id}, {"product", {{"id", id}}}, {"price", 1000}});
        products.append(Json{{"id", id}, {"name", "Produk " + id}});
    }
    cloud->onList({"Items", "id,product.id,price,cost,item_role,stock_enabled", kLive}, items);
    cloud->onList(
        {"BranchItemPrice", "item,price,cost",
         Json::parse(R"({"_and":[{"branch":{"_eq":"b1"}},{"is_deleted":{"_neq":true}}]})")},
        {});
    cloud->onList(
        {"Products", "id,name,type,image,category.id,category.name,category.is_deleted", kLive},
        products);
    Providers pro(AppMode::Pro, std::make_shared<RememberingApi>(cloud));
    const Provider<std::shared_ptr<ProductsPaged>> &list = productsListProvider(ProductFilter());
    // The callback has nothing to do; the subscription is there to keep the list in use while the
    // pages load.
    pro.container.listen<std::shared_ptr<ProductsPaged>>(list, nullptr, [](const auto &) {});
    const std::shared_ptr<ProductsPaged> paged = pro.container.read(list);
    // Checks loadingMore as well as the row count, so that the next loadMore is not called while
    // one is still running.
    const auto rowsBecome = [&](int count) {
        return waitUntil([&] {
            const auto &state = paged->state();
            return state.hasValue() && !state.value().loadingMore
                   && state.value().items.size() == count;
        });
    };
    ASSERT_TRUE(rowsBecome(50));
    paged->loadMore();
    ASSERT_TRUE(rowsBecome(100));
    paged->loadMore();
    // 120 products make pages of 50, 50 and 20, and the short last page ends the list.
    ASSERT_TRUE(rowsBecome(120));
    EXPECT_FALSE(paged->state().value().hasMore);
    EXPECT_EQ(paged->state().value().items.last().name, "Produk p119");
    for (const char *collection : {"Items", "BranchItemPrice", "Products"})
        EXPECT_EQ(readsOf(*cloud, collection), 1) << collection;
}

TEST(ProductProvidersTest, CategoriesComeFromTheCloudAndFromTheTableWhenItCannotBeRead)
{
    // The sort by name is part of the registered read, unlike the item and product reads above.
    auto cloud = std::make_shared<FakeCloudReadApi>();
    cloud->onList({"Categories", "id,name,parent,is_deleted", kLive, "name"},
                  {Json::parse(R"({"id":"cloud-1","name":"Dari awan"})")});
    {
        Providers pro(AppMode::Pro, cloud);
        const std::optional<QList<Category>> categories = pro.answer(categoriesProvider);
        ASSERT_TRUE(categories);
        ASSERT_EQ(categories->size(), 1);
        EXPECT_EQ(categories->first().id, "cloud-1");
    }
    auto offline = std::make_shared<FakeCloudReadApi>();
    // Only the read fails; the online flag in Providers stays true. The fall back to the table
    // therefore has to come from the error itself.
    offline->onList({"Categories", "id,name,parent,is_deleted", kLive, "name"}, {},
                    std::make_exception_ptr(HttpException(HttpFailureKind::ConnectionError,
                                                          QStringLiteral("offline"))));
    Providers pro(AppMode::Pro, offline);
    // Written before the provider is read, so the row is there when the local table is asked.
    pro.sql("INSERT INTO categories (id, name) VALUES ('local-1', 'Lokal')");
    const std::optional<QList<Category>> categories = pro.answer(categoriesProvider);
    ASSERT_TRUE(categories);
    ASSERT_EQ(categories->size(), 1);
    EXPECT_EQ(categories->first().id, "local-1");
}

TEST(ProductProvidersTest, EveryWriteBumpsTheDataRevisionOnce)
{
    // The revision follows the commits of the main database: the writes go to that one.
    Providers lite(AppMode::Lite);
    const auto app = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    lite.container.overrideWithValue(appDatabaseProvider, app);
    lite.container.overrideWithValue(productDaoProvider, std::make_shared<ProductDao>(*app));
    // Read before the first write, so the first commit is the one that takes it to 1.
    const std::shared_ptr<DataRevision> revision = lite.container.read(dataRevisionProvider);
    const std::shared_ptr<ProductRepository> products =
        lite.container.read(productRepositoryProvider);
    const QString id =
        products->create(std::nullopt, std::nullopt, {}, "Kopi", "Single", {}, std::nullopt);
    // Waiting here keeps the two commits apart, so each has to account for its own step.
    EXPECT_TRUE(waitUntil([&] { return revision->state() == 1; }));
    products->remove(id);
    EXPECT_TRUE(waitUntil([&] { return revision->state() == 2; }));
}

} // namespace

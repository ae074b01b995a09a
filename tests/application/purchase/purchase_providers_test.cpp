/*
 * Runs the purchase and supplier providers against a fake cloud API and a local test database, to
 * show which of the two answers a read. A container is built with the online flag fixed and the
 * data access replaced; a test then registers cloud answers, listens to a provider and waits for
 * its state. Online reads go to the cloud and fall back to local rows when the connection fails,
 * while the offline detail is read from local rows alone. Cloud answers must be registered before
 * the provider is first read.
 */
#include "application/purchase/purchase_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/json.h"
#include "data/local/app_database.h"
#include "data/local/daos/purchase_dao.h"
#include "data/local/daos/supplier_dao.h"
#include "application/suppliers/supplier_providers.h"
#include "application/suppliers/data/supplier_repository.h"
#include "support/catalogue_fixture.h"
#include "support/fake_cloud_read_api.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Providers : CatalogueFixture
{
    explicit Providers(bool online)
    {
        container.overrideWithValue(isOnlineProvider, online);
        // The reads follow the tables of an app store; these tests write none.
        container.overrideWithValue(appDatabaseProvider,
                                    std::make_shared<AppDatabase>(TestDatabase::openConnection()));
        // No branch is selected, so the expected cloud filters below hold a deletion condition but
        // none for a branch.
        container.overrideWithValue(operationalBranchProvider, std::optional<QString>());
        container.overrideWithValue(effectiveRoleProvider, StaffRole::Owner);
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, recorder);
        container.overrideWithValue(purchaseDaoProvider, std::make_shared<PurchaseDao>(db));
        container.overrideWithValue(supplierDaoProvider, std::make_shared<SupplierDao>(db));
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, cloud);
        // The one local purchase. Its total of 700 and its supplier name differ from the cloud
        // rows, so a result shows which side it came from.
        sql("INSERT INTO purchase (id, number, supplier_name, total, status, created_at)"
            " VALUES ('p1', 'PO/250617/001', 'Lokal', 700, 'Void', 1750140000)");
    }

    // Reads an asynchronous provider to its first settled value. The listener is added before the
    // wait so that the provider stays in use between the polls. A state that holds an error and no
    // value does not end the wait, so the result is empty if no value arrives in time.
    template<typename T>
    [[nodiscard]] std::optional<T> answer(const Provider<std::shared_ptr<FutureNotifier<T>>> &p)
    {
        container.listen<std::shared_ptr<FutureNotifier<T>>>(p, nullptr, [](const auto &) {});
        std::optional<T> value;
        (void)waitUntil([&] {
            const AsyncValue<T> state = container.read(p)->state();
            // A state may still be loading while it already holds an older value, so both
            // conditions are needed.
            if (state.isLoading() || !state.hasValue())
                return false;
            value = state.value();
            return true;
        });
        return value;
    }

    std::shared_ptr<FakeCloudReadApi> cloud = std::make_shared<FakeCloudReadApi>();
    // Declared last, so it is destroyed first, before the fake API and the base fixture with the
    // database its overrides were built from.
    ProviderContainer container;
};

TEST(PurchaseProvidersTest, OnlineReadsComeFromTheCloudAndFailuresFallBackToTheDevice)
{
    Providers online(true);
    const Json live = Json::parse(R"({"_and":[{"is_deleted":{"_neq":true}}]})");
    online.cloud->onList(
        {"Purchase", "id,number,supplier_name,status,total,created_at", live, "-created_at", 50, 0},
        {Json{{"id", "c1"}, {"number", "PO/250617/009"}, {"total", 5}}});
    // The summary request asks for the total column alone, under the same filter as the list. Its
    // answer is a connection error, which triggers the local fallback; the list request above
    // still succeeds.
    online.cloud->onList(
        {"Purchase", "total", live}, {},
        std::make_exception_ptr(HttpException(HttpFailureKind::ConnectionError, QString())));

    const Provider<std::shared_ptr<PurchasesPaged>> &list = purchasesProvider(PurchaseFilter());
    online.container.listen<std::shared_ptr<PurchasesPaged>>(list, nullptr, [](const auto &) {});
    const std::shared_ptr<PurchasesPaged> paged = online.container.read(list);
    ASSERT_TRUE(waitUntil([&] { return paged->state().hasValue(); }));
    // One item with the id "c1" shows that cloud rows replace the local ones: "p1" is not merged
    // into the page.
    ASSERT_EQ(paged->state().value().items.size(), 1);
    EXPECT_EQ(paged->state().value().items[0].id, "c1");

    // The cloud summary fails in the HTTP client: the local figures answer, void purchase counted.
    EXPECT_EQ(online.answer(purchasesSummaryProvider(PurchaseFilter())),
              (PurchaseListSummary{1, 700}));
}

TEST(PurchaseProvidersTest, OfflineTheDetailIsReadFromTheDevice)
{
    Providers offline(false);
    const std::optional<PurchaseDetail> detail =
        offline.answer(purchaseDetailProvider(QStringLiteral("p1")));
    // Both levels are checked before the dereference below: the wait may have given no detail, and
    // a detail may carry no purchase.
    ASSERT_TRUE(detail && detail->purchase);
    EXPECT_EQ(detail->purchase->supplierName, "Lokal");
    EXPECT_TRUE(detail->lines.isEmpty());
    // No list request was recorded, so the cloud was not tried first and then abandoned.
    EXPECT_TRUE(offline.cloud->lists().isEmpty());
}

TEST(SupplierProvidersTest, TheListReadsTheTrimmedSearchFromTheCloud)
{
    Providers online(true);
    // The answer is registered for the word without its blanks, matched against name or phone. A
    // search sent untrimmed would be a different request.
    online.cloud->onList(
        {"Suppliers", "id,name,phone,email,address,website",
         Json::parse(
             R"({"_and":[{"is_deleted":{"_neq":true}},)"
             R"({"_or":[{"name":{"_icontains":"jaya"}},{"phone":{"_icontains":"jaya"}}]}]})"),
         "name"},
        {Json{{"id", "s1"}, {"name", "UD Jaya"}}});
    // The listener keeps the search text in use, so that the value set next is still there when
    // the supplier list reads it.
    online.container.listen<std::shared_ptr<ValueNotifier<QString>>>(supplierSearchProvider,
                                                                     nullptr, [](const auto &) {});
    online.container.read(supplierSearchProvider)->set(QStringLiteral("  jaya "));
    const std::optional<QList<Supplier>> suppliers = online.answer(suppliersListProvider);
    ASSERT_TRUE(suppliers);
    ASSERT_EQ(suppliers->size(), 1);
    EXPECT_EQ(suppliers->first().name, "UD Jaya");
}

} // namespace

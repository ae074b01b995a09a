// Both demo packages start and end against the real local server, through the application's
// own wiring: the demo accounts come from the environment as ./scripts/run hands them.
// Skipped unless BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS are set.

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/auth_controller.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_notifier.h"
#include "application/core/sync/mirror_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/storage/memory_secure_storage.h"
#include "foundation/utils/error_code.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "application/checkout/checkout_repository_provider.h"
#include "application/checkout/data/checkout_repository.h"
#include "domain/sale/cart_state.h"
#include "support/wait.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

constexpr int kSignInWaitMs = 30000;

// A device with no earlier data, on the server the environment names, with the demo accounts
// set as ./scripts/run sets them.
class DemoModePeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString url = qEnvironmentVariable("BRINDO_TEST_CLOUD_URL");
        const QString credentials = qEnvironmentVariable("BRINDO_TEST_CLOUD_CREDENTIALS");
        if (url.isEmpty() || credentials.isEmpty())
            GTEST_SKIP() << "the local cloud server is not running (see scripts/cloud-peer)";
        QFile file(credentials);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << credentials.toStdString();
        m_accounts = Json::parse(file.readAll().toStdString());
        demo = m_accounts["demo"];

        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        qputenv("BRINDO_CLOUD_URL", url.toUtf8());
        for (const char *package : {"lite", "pro"}) {
            const QByteArray key = QByteArray("BRINDO_DEMO_") + QByteArray(package).toUpper();
            qputenv(key + "_EMAIL", demo[package]["email"].get<QString>().toUtf8());
            qputenv(key + "_PASSWORD", demo[package]["password"].get<QString>().toUtf8());
        }
        container.overrideWithValue<std::shared_ptr<Preferences>>(
            sharedPrefsProvider, std::make_shared<MemoryPreferences>());
        container.overrideWithValue<std::shared_ptr<SecureStorage>>(
            secureStorageProvider, std::make_shared<MemorySecureStorage>());
        controller = authController(container);
        ASSERT_TRUE(controller);
    }

    [[nodiscard]] const Json &user(const char *tenant, const char *role) const
    {
        return m_accounts["tenants"][tenant]["users"][role];
    }

    // Waits for the controller's work and reports its failure, if any.
    [[nodiscard]] ::testing::AssertionResult finished(const QFuture<void> &work) const
    {
        if (!QTest::qWaitFor([&] { return work.isFinished(); }, kSignInWaitMs))
            return ::testing::AssertionFailure() << "still running";
        if (controller->state().error)
            return ::testing::AssertionFailure()
                   << errorCode(controller->state().error).toStdString();
        return ::testing::AssertionSuccess();
    }

    // The local database is the workers': it refuses statements on this thread.
    template<typename Fn>
    auto onWorker(Fn fn)
    {
        QFuture<std::invoke_result_t<Fn>> done = runAsync(std::move(fn));
        EXPECT_TRUE(waitUntil([&] { return done.isFinished(); }, kSignInWaitMs));
        return done.result();
    }

    [[nodiscard]] qint64 localCount(const char *table)
    {
        const std::shared_ptr<AppDatabase> db = container.read(appDatabaseProvider);
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table);
        return onWorker([db, sql] { return db->connection().scalar(sql).toInt(); });
    }

    QTemporaryDir m_home;
    Json m_accounts;
    Json demo;
    ProviderContainer container;
    std::shared_ptr<AuthController> controller;
};

} // namespace

TEST_F(DemoModePeerTest, BothPackagesStartInTheirModeAndEnd)
{
    const struct
    {
        DemoPackage package;
        const char *name;
        AppMode mode;
    } cases[] = {{DemoPackage::Lite, "lite", AppMode::Lite},
                 {DemoPackage::Pro, "pro", AppMode::Pro}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(finished(controller->loginDemo(c.package)));
        ASSERT_TRUE(controller->state().user);
        EXPECT_EQ(controller->state().user->email, demo[c.name]["email"].get<QString>());
        EXPECT_TRUE(container.read(demoModeProvider));
        // The mode follows the tenant record, which arrives after the sign-in.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return container.read(appModeProvider) == c.mode; }, 15000));

        QFuture<void> ended = controller->exitDemo();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.isFinished(); }, 30000));
        EXPECT_FALSE(controller->state().user);
        EXPECT_FALSE(container.read(demoModeProvider));
    }
}

// The Lite demo's shop shows and prints the business name of the tenant its account belongs to.
TEST_F(DemoModePeerTest, TheLiteDemoShopCarriesItsTenantsBusinessName)
{
    ASSERT_TRUE(finished(controller->loginDemo(DemoPackage::Lite)));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto record = container.read(subscriptionRecordProvider);
            return !record->isFetching() && record->state().has_value();
        },
        kSignInWaitMs));
    const std::optional<QString> tenantName =
        container.read(subscriptionRecordProvider)->state()->businessName;
    ASSERT_TRUE(tenantName && !tenantName->trimmed().isEmpty());
    const std::shared_ptr<AppDatabase> db = container.read(appDatabaseProvider);
    const QString stored = onWorker([db] {
        return db->connection()
            .scalar(
                QStringLiteral("SELECT value FROM setting_general WHERE name = 'business_name'"))
            .toText();
    });
    EXPECT_EQ(stored, tenantName->trimmed());
}

// A sale in the Lite demo builds the sync engine over the demo owner's view of the cloud; the
// cashier who signs in after it must get an engine of their own, or their catalogue never
// reaches this device and nothing can be sold.
TEST_F(DemoModePeerTest, AProCashierAfterALiteDemoSaleGetsTheCatalogue)
{
    ASSERT_TRUE(finished(controller->loginDemo(DemoPackage::Lite)));
    const std::shared_ptr<AppDatabase> db = container.read(appDatabaseProvider);
    const std::optional<ResultRow> row = onWorker([db] {
        return db->connection().selectOne(
            QStringLiteral("SELECT i.id, i.product, i.price, i.cost, p.name FROM items i"
                           " JOIN products p ON p.id = i.product ORDER BY p.name LIMIT 1"));
    });
    ASSERT_TRUE(row);
    CartState cart;
    cart.lines = {CartLine{.itemId = row->value(QStringLiteral("id")).toText(),
                           .productId = row->value(QStringLiteral("product")).toText(),
                           .name = row->value(QStringLiteral("name")).toText(),
                           .price = row->value(QStringLiteral("price")).toInt(),
                           .cost = row->value(QStringLiteral("cost")).toDouble(),
                           .qty = 1,
                           .stockEnabled = true}};
    const std::shared_ptr<CheckoutRepository> checkout = container.read(checkoutRepositoryProvider);
    const qint64 total = cart.lines.front().price;
    const QString orderId = onWorker([checkout, cart, total] {
        return checkout->completeSale(cart, total, QStringLiteral("cash"));
    });
    ASSERT_FALSE(orderId.isEmpty());

    ASSERT_TRUE(finished(controller->logout()));
    ASSERT_FALSE(controller->state().user);
    EXPECT_EQ(localCount("items"), 0);

    const Json &cashier = user("demoPro", "kasir");
    ASSERT_TRUE(finished(
        controller->login(cashier["email"].get<QString>(), cashier["password"].get<QString>())));
    ASSERT_TRUE(waitUntil([&] { return container.read(cloudDirectProvider); }));
    // What the cashier page watches before it lets a line into the cart.
    container.listen<std::shared_ptr<FutureNotifier<bool>>>(stockMirrorReadyProvider, nullptr,
                                                            [](const auto &) {});
    EXPECT_TRUE(waitUntil(
        [&] {
            const AsyncValue<bool> &state = container.read(stockMirrorReadyProvider)->state();
            return state.hasValue() && !state.isLoading() && state.value();
        },
        kSignInWaitMs));
    EXPECT_GT(localCount("items"), 0);
    EXPECT_GT(localCount("stocks"), 0);
}

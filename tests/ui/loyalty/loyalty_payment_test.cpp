/*
 * Runs two sales through the real payment page against a scripted loyalty server and checks that
 * no order is written while the loyalty side is unsettled. Each test overrides the loyalty
 * repository in the container before the page is opened, puts customer c-1 on the cart, waits for
 * a payment method and then calls process(). A refused sale is proved by the message on the page
 * together with a zero count in the orders table. The first test goes from a failing server to an
 * open journal row, the second from an online redemption to a lost connection.
 */
#include "ui/checkout/payment_page.h"
#include "foundation/utils/json.h"
#include "support/wait.h"

#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "data/sync/sync_service.h"
#include "application/checkout/checkout_repository_provider.h"
#include "application/checkout/data/checkout_repository.h"
#include "application/loyalty/loyalty_repository_provider.h"
#include "application/loyalty/data/loyalty_repository.h"
#include "ui/loyalty/loyalty_member_card.h"
#include "ui/loyalty/loyalty_recovery_card.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"
#include "support/fake_sync_recorder.h"
#include "support/sync_testbed.h"
#include "ui/checkout/payment_fixture.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using LoyaltyPaymentTest = PaymentFixture;

bool waitForSnackbar(QWidget *page, const QString &text)
{
    // The wait spins the event loop, which may destroy the page. QPointer then turns null and the
    // poll keeps answering false instead of reading a dead widget.
    const QPointer<QWidget> shown(page);
    return QTest::qWaitFor(
        [&] {
            const BdSnackbar *bar = shown ? BdSnackbar::shownOn(shown) : nullptr;
            return bar && bar->message() == text;
        },
        10000);
}

TEST_F(LoyaltyPaymentTest, ACustomersCardIsCheckedBeforePayingAndAnOpenLoyaltyRequestBlocksIt)
{
    // The loyalty server first fails, then answers that the tenant has no programme.
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    // Atomic so that the transport may run the handler on another thread while the test flips the
    // flag.
    std::atomic<bool> down = true;
    transport.setHandler([&down](const HttpRequest &) {
        return down ? jsonResponse(503, Json{{"errors", Json::array()}})
                    : jsonResponse(200, Json{{"data", nullptr}});
    });
    container.overrideWithValue(
        loyaltyRepositoryProvider,
        std::make_shared<LoyaltyRepository>(std::make_shared<DirectusClient>(transport, tokens), db,
                                            QStringLiteral("t-1")));
    fillExampleCart();
    AppRouterView view(container);
    PaymentPage *page = open(view);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->loyaltyCard(), nullptr);
    // The customer is set with the page already open, so the card has to appear in answer to the
    // cart change. A walk-in sale has no card at all.
    cart()->setCustomer(
        std::optional(CartCustomer{QStringLiteral("c-1"), QStringLiteral("Budi"), {}}));
    ASSERT_NE(page->loyaltyCard(), nullptr);
    // Paying starts only once the card is known to have failed, otherwise process() could meet a
    // load still under way.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !page->loyaltyCard()->errorText().isEmpty(); }, 10000));
    // The method is chosen asynchronously, so it is awaited before the amount is filled in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->selectedMethod().has_value(); }, 5000));
    page->findChild<BdButton *>(QStringLiteral("exactAmountButton"))->click();

    // The card still fails: nothing is sold.
    page->process();
    // The count below means something only after the attempt has ended, which the enabled pay
    // button signals.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->payButton()->isEnabled(); }, 10000));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM orders")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(page->loyaltyCard()->errorText(),
              QStringLiteral("Gagal memuat Loyalty. Periksa koneksi dan coba lagi."));

    // An online loyalty sale left unconfirmed shows on the card and refuses the next sale.
    down = false;
    // Waiting for the insert puts the row in the journal before the recovery card is looked up.
    // local_committed is 0, which marks a sale not yet written on this till.
    runAsync([db = db] {
        db->connection().execute(
            QStringLiteral("INSERT INTO loyalty_checkouts (id, subscription, actor, branch, "
                           "order_id, action, request, local_committed, created_at) VALUES "
                           "('0a1b2c3d-open', 't-1', 'u-1', 'b-1', '0a1b2c3d-open', 'complete', "
                           "'{}', 0, 1)"));
    }).waitForFinished();
    auto *recovery = page->findChild<LoyaltyRecoveryCard *>();
    ASSERT_NE(recovery, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recovery->isVisible(); }, 10000));
    page->process();
    ASSERT_TRUE(waitForSnackbar(page, QStringLiteral("Hasil pembayaran belum pasti. Gunakan "
                                                     "Pemulihan Loyalty.")));
    // With the server up again the earlier load error is gone, so the refusal comes from the open
    // journal row and not from the connection.
    EXPECT_TRUE(page->loyaltyCard()->errorText().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM orders")),
              QStringList{QStringLiteral("0")});

    // Walk-in again: the card goes.
    cart()->setCustomer(std::nullopt);
    EXPECT_EQ(page->loyaltyCard(), nullptr);
}

TEST_F(LoyaltyPaymentTest, PointsRedeemedOnlineStayWhenTheConnectionDropsAndTheSaleIsRefused)
{
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    // Answers by the last path segment, so a path ending in "/program" gives the action "program".
    // Both account lookups return the same member, and other actions get null data.
    FakeHttpTransport transport([](const HttpRequest &request) {
        const QString action = request.path.section(QLatin1Char('/'), -1);
        Json data;
        if (action == QLatin1String("program")) {
            data = {{"id", "p-1"},          {"subscription", "t-1"}, {"enabled", true},
                    {"version", 3},         {"earn_every", 10000},   {"redeem_value", 100},
                    {"minimum_redeem", 10}, {"maximum_percent", 50}};
        } else if (action == QLatin1String("customer") || action == QLatin1String("account")) {
            data = {{"id", "a-1"},
                    {"subscription", "t-1"},
                    {"customer", "c-1"},
                    {"balance", 300},
                    {"status", "active"}};
        }
        return jsonResponse(200, Json{{"data", data}});
    });
    container.overrideWithValue(
        loyaltyRepositoryProvider,
        std::make_shared<LoyaltyRepository>(std::make_shared<DirectusClient>(transport, tokens), db,
                                            QStringLiteral("t-1")));
    // A pro till at its branch whose connection is gone by the time it pays.
    container.overrideWithValue(loyaltyRecoverySyncProvider, std::shared_ptr<SyncService>());
    // The service outlives this test in the container: it keeps what it runs over.
    auto testbed = std::make_shared<SyncTestbed>();
    // The deleter's capture holds a reference to the testbed, so its store and client are released
    // only after the service has been deleted, even though the local variable goes at the end of
    // the test.
    const std::shared_ptr<SyncService> sync(
        new SyncService(testbed->store, testbed->client, *db, testbed->sources(),
                        SyncService::Account{QStringLiteral("t-1"), QStringLiteral("u-1")}),
        [testbed](SyncService *service) { delete service; });
    // Only the checkout receives this service. The recovery provider above holds a null one.
    container.overrideWithValue(
        checkoutRepositoryProvider,
        std::make_shared<CheckoutRepository>(CheckoutRepository::Dependencies{
            .orders = db->orderDao(),
            .stock = db->stockDao(),
            .production = db->productionDao(),
            .recorder = std::make_shared<FakeSyncRecorder>(QStringLiteral("cabang-1"), false),
            .isPro = true,
            .loyaltySync = sync}));
    fillExampleCart();
    cart()->setCustomer(
        std::optional(CartCustomer{QStringLiteral("c-1"), QStringLiteral("Budi"), {}}));
    AppRouterView view(container);
    PaymentPage *page = open(view);
    ASSERT_NE(page, nullptr);
    // The cart's loyalty part is filled in after the member has loaded. It must be present before
    // the next line dereferences the optional.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart()->state().loyalty.has_value(); }, 10000));
    // 20 points lie above the programme's minimum of 10 and below the balance of 300, so the
    // redemption itself gives no ground for refusal.
    cart()->setLoyalty(cart()->state().loyalty->withRedemption(20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->selectedMethod().has_value(); }, 5000));

    connectivity->setOnline(false);
    // The provider follows the connectivity change with a delay, so paying waits until the
    // container itself reads offline.
    ASSERT_TRUE(waitUntil([&] { return !container.read(isOnlineProvider); }));
    EXPECT_EQ(cart()->state().loyalty->redeemPoints, 20);
    page->paidField()->setText(QStringLiteral("100.000"));
    page->process();
    ASSERT_TRUE(waitForSnackbar(page, QStringLiteral("Penukaran poin wajib online.")));
    // The refusal leaves the redemption on the cart: it is neither dropped nor turned into a sale
    // without points.
    EXPECT_EQ(cart()->state().loyalty->redeemPoints, 20);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM orders")),
              QStringList{QStringLiteral("0")});
}

} // namespace

/*
 * Drives the payment page with a customer attached and checks two situations in which processing a
 * payment must leave the orders table empty: a loyalty card that could not load, and a loyalty
 * checkout still unconfirmed in the local database. A scripted transport plays the loyalty server
 * behind a LoyaltyRepository, which is put into the container before the view is built. One page
 * and one cart live through the whole run, so each stage starts from the state the previous one
 * left.
 */
#include "features/checkout/presentation/payment_page.h"

#include "core/utils/run_async.h"
#include "core/widgets/bd_button.h"
#include "core/widgets/bd_snackbar.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "features/loyalty/application/loyalty_repository_provider.h"
#include "features/loyalty/data/loyalty_repository.h"
#include "features/loyalty/presentation/loyalty_member_card.h"
#include "features/loyalty/presentation/loyalty_recovery_card.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"
#include "ui/features/checkout/payment_fixture.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using LoyaltyPaymentTest = PaymentFixture;

// The text must match exactly; no bar, or a bar with another message, counts as not yet.
bool waitForSnackbar(QWidget *page, const QString &text)
{
    // Waiting runs the event loop, where the page may be deleted. The guarded pointer then turns
    // null and the poll reads false.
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
    FakeSecureStorage storage;
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    // Atomic, so the flag can be flipped here even if the handler runs on another thread.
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
    cart()->setCustomer(
        std::optional(CartCustomer{QStringLiteral("c-1"), QStringLiteral("Budi"), {}}));
    ASSERT_NE(page->loyaltyCard(), nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !page->loyaltyCard()->errorText().isEmpty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->selectedMethod().has_value(); }, 5000));
    page->findChild<BdButton *>(QStringLiteral("exactAmountButton"))->click();

    // The card still fails: nothing is sold.
    page->process();
    // An enabled pay button marks the end of the attempt; counting orders before that could find
    // zero merely because it was still running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->payButton()->isEnabled(); }, 10000));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM orders")), QStringList{"0"});
    EXPECT_EQ(page->loyaltyCard()->errorText(),
              QStringLiteral("Gagal memuat Loyalty. Periksa koneksi dan coba lagi."));

    // An online loyalty sale left unconfirmed shows on the card and refuses the next sale.
    down = false;
    runAsync([db = db] {
        db->connection().execute(
            QStringLiteral("INSERT INTO loyalty_checkouts (id, subscription, actor, branch, "
                           "order_id, action, request, local_committed, created_at) VALUES "
                           "('0a1b2c3d-open', 't-1', 'u-1', 'b-1', '0a1b2c3d-open', 'complete', "
                           "'{}', 0, 1)"));
    }).waitForFinished();
    // The inserted row has local_committed 0, and waitForFinished() has put it in place before the
    // card is polled.
    auto *recovery = page->findChild<LoyaltyRecoveryCard *>();
    ASSERT_NE(recovery, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recovery->isVisible(); }, 10000));
    page->process();
    ASSERT_TRUE(waitForSnackbar(page, QStringLiteral("Hasil pembayaran belum pasti. Gunakan "
                                                     "Pemulihan Loyalty.")));
    // The card now loads without error, so the refusal comes from the open checkout and not from
    // the earlier failure.
    EXPECT_TRUE(page->loyaltyCard()->errorText().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM orders")), QStringList{"0"});

    // Walk-in again: the card goes.
    cart()->setCustomer(std::nullopt);
    EXPECT_EQ(page->loyaltyCard(), nullptr);
}

} // namespace

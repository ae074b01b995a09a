// A loyalty sale paid through the payment page against the real local server: the programme
// is configured and the customer enrolled there, the cashier redeems points on the page's member
// card, and the completed page shows the points the server settled. Skipped unless
// ./scripts/test started the server.

#include "ui/core/navigation/router/app_router.h"
#include "foundation/utils/json.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/core/database/database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_source_list.h"
#include "data/sync/sync_store.h"
#include "application/sale/cart_notifier.h"
#include "application/checkout/checkout_repository_provider.h"
#include "application/checkout/data/checkout_repository.h"
#include "ui/checkout/order_completed_page.h"
#include "ui/checkout/payment_page.h"
#include "application/loyalty/loyalty_repository_provider.h"
#include "application/loyalty/data/loyalty_repository.h"
#include "ui/loyalty/loyalty_member_card.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_text_field.h"
#include "support/cloud_peer.h"
#include "support/loyalty_peer_fixture.h"
#include "support/fake_sync_recorder.h"
#include "support/signed_in_fixture.h"
#include "support/test_database.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The app signed in as the "other" tenant's owner at its branch, selling "Kopi" to a member.
class LoyaltyCheckoutPeerTest : public LoyaltyPeerTest
{
protected:
    // The base fixture has to finish first, because the steps here use the device, tenant, branch
    // and accounts it prepares.
    void SetUp() override
    {
        // A skip or a failed ASSERT inside the base SetUp() only returns from that function, so
        // the state is checked again below. Without the check the setup would go on with a device
        // that may never have been signed in.
        LoyaltyPeerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The shared seeding helper does not know this fixture's database; it hands each statement
        // to the callback, and exec() runs it there.
        seedLocalShop([this](const QString &sql, const SqlArgs &args) { exec(sql, args); });
        // Cash without a receiving account: the server knows no account of this device.
        exec(QStringLiteral("INSERT INTO setting_payment_methods (name, label, type, status) "
                            "VALUES ('cash', 'Tunai', 'cash', 'Active')"));

        // The service is held by a shared_ptr because the checkout dependencies and the app's
        // container both keep it. Sales made by earnWith() and by the page therefore go through
        // one service and one sync store.
        m_service = std::make_shared<SyncService>(
            m_store, m_device->client, *m_db,
            syncSourceList(m_device->client, m_prices, AttachmentStorage(QString()), {}),
            SyncService::Account{m_tenant, user("other", "owner")["id"].get<QString>()});
        m_recorder = std::make_shared<FakeSyncRecorder>(m_branch, true);
    }

    // The view is dropped before the session, since it was built on the container that the session
    // owns.
    void TearDown() override
    {
        m_view.reset();
        m_session.reset();
    }

    // Runs one statement through runAsync and blocks until it is finished, so each statement sees
    // the effects of the one before. The lambda copies the shared_ptr, which keeps the database
    // alive while the task runs.
    void exec(const QString &sql, const SqlArgs &args = {})
    {
        runAsync([db = m_db, sql, args] { db->connection().execute(sql, args); }).waitForFinished();
    }

    // Used both by earnWith() and by the repository given to the app, so the two paths differ only
    // in who drives the sale. The fixture's SetUp() must have run, or the recorder and the service
    // are still null.
    [[nodiscard]] CheckoutRepository::Dependencies dependencies()
    {
        return {.orders = m_db->orderDao(),
                .stock = m_db->stockDao(),
                .production = m_db->productionDao(),
                .recorder = m_recorder,
                .isPro = true,
                .loyaltySync = m_service};
    }

    // A sale of `coffees` coffees through the repository alone, earning the member points.
    void earnWith(qint64 coffees)
    {
        // The cart comes from the base fixture, already tied to the member; the loyalty terms are
        // added below.
        CartState cart = memberCart(coffees);
        const Json program = loyalty("program", Json::object());
        // Programme and account are read from the server just before the sale, so the selection
        // carries the current programme version and balance and not values written into the test.
        cart.loyalty =
            LoyaltySelection::fromRows(program, loyalty("account", {{"account", m_account}}));
        auto repository = std::make_shared<CheckoutRepository>(dependencies());
        // The repository and the cart are captured by value, so the task does not depend on this
        // function's locals. The exact total is paid and result() blocks until the sale has been
        // committed.
        const QString orderId =
            runAsync([repository, cart] {
                return repository->completeSale(cart, cart.total(), std::nullopt);
            }).result();
        // An ASSERT in a helper ends the helper only. The test notices a failed sale by the
        // balance check that follows the call.
        ASSERT_FALSE(orderId.isEmpty());
    }

    // The app signed in as the owner, its loyalty and checkout over the server.
    ProviderContainer &app()
    {
        // The container belongs to m_session, so the returned reference is valid until TearDown()
        // resets it.
        m_session = std::make_unique<SignedInContainer>();
        m_session->setUp();
        ProviderContainer &container = m_session->container;
        m_session->session->set(
            {DirectusUser{user("other", "owner")["id"].get<QString>(), std::nullopt,
                          QStringLiteral("Pemilik"), std::nullopt, m_tenant, kShellRoles.owner},
             true});
        // The overrides are in place before the test reads a provider or builds the view, so the
        // page works on the same database, branch and service as the fixture.
        container.overrideWithValue(appDatabaseProvider, m_db);
        container.overrideWithValue(operationalBranchProvider, std::optional<QString>(m_branch));
        // An aliasing shared_ptr with an empty owner: it points at the device's client but never
        // deletes it. The device must outlive each repository that holds this pointer.
        const std::shared_ptr<DirectusClient> client(std::shared_ptr<DirectusClient>(),
                                                     &m_device->client);
        container.overrideWithValue(loyaltyRepositoryProvider,
                                    std::make_shared<LoyaltyRepository>(client, m_db, m_tenant));
        container.overrideWithValue(loyaltyRecoverySyncProvider, m_service);
        container.overrideWithValue(checkoutRepositoryProvider,
                                    std::make_shared<CheckoutRepository>(dependencies()));
        return container;
    }

    // Shared because tasks started by exec(), the app's container and the loyalty repository each
    // hold it.
    std::shared_ptr<AppDatabase> m_db =
        std::make_shared<AppDatabase>(TestDatabase::openConnection());
    // Declared ahead of the store and the price store, which are constructed from it; members are
    // initialised in declaration order and destroyed in reverse.
    SyncDatabase m_syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore m_store{m_syncDb};
    BranchPriceStore m_prices{m_syncDb};
    std::shared_ptr<FakeSyncRecorder> m_recorder;
    std::shared_ptr<SyncService> m_service;
    std::unique_ptr<SignedInContainer> m_session;
    std::unique_ptr<AppRouterView> m_view;
};

// Matches the whole text, not a part of it. A label counts only when it is visible, which in Qt
// needs its ancestors to be shown too, so the view must have been shown before.
bool showsLabel(QWidget *root, const QString &text)
{
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisible())
            return true;
    }
    return false;
}

TEST_F(LoyaltyCheckoutPeerTest, PointsRedeemedOnThePaymentPageAreSettledAndShownOnTheReceipt)
{
    // 6 coffees earn 10 points, the least that may be redeemed.
    earnWith(6);
    // 6 coffees at 18 000 make 108 000; at a point per 10 000 that is 10 points, the remainder of
    // 8 000 earning nothing.
    ASSERT_EQ(balance(), 10);

    ProviderContainer &container = app();
    const std::shared_ptr<CartNotifier> cart = container.read(cartProvider);
    // Two coffees at 18 000 put 36 000 in the cart before any redemption.
    cart->addItem(CartItem{.itemId = m_item,
                           .productId = m_product,
                           .name = QStringLiteral("Kopi"),
                           .price = 18000,
                           .stockEnabled = true},
                  2);
    // The customer is all the test sets; the loyalty part of the cart has to be filled in by the
    // app, which is what the wait further down is for.
    cart->setCustomer(std::optional(CartCustomer{m_customer, QStringLiteral("Anggota"), {}}));
    m_view = std::make_unique<AppRouterView>(container);
    m_view->resize(1280, 800);
    m_view->show();
    AppRouter &router = *container.read(routerProvider);
    // The sale page is opened first and the payment page pushed on top of it, as when a cashier
    // goes on to pay.
    router.go(QStringLiteral("/pOSPage"));
    router.push(QString::fromLatin1(PaymentPage::route));
    auto *page = m_view->findChild<PaymentPage *>();
    ASSERT_NE(page, nullptr);
    // The loyalty data arrives asynchronously. Waiting for the balance of 10, and not just for a
    // selection, makes sure the points earned above have reached the cart.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return cart->state().loyalty && cart->state().loyalty->balance == 10; }, 30000));
    LoyaltyMemberCard *card = page->loyaltyCard();
    ASSERT_NE(card, nullptr);
    // The cart can hold the balance while the card is still loading, so the card is waited for
    // separately before it is used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isLoading(); }, 30000));

    card->redeem();
    auto *sheet = qobject_cast<LoyaltyRedemptionSheet *>(BdBottomSheet::shownOn(card)->body());
    ASSERT_NE(sheet, nullptr);
    // Ten points are the whole balance and also the minimum, so both limits are met exactly.
    sheet->pointsField()->setText(QStringLiteral("10"));
    sheet->apply();
    ASSERT_EQ(cart->state().loyalty->redeemPoints, 10);
    // 10 points at 100 each take 1 000 off: 36 000 - 1 000 = 35 000.
    EXPECT_EQ(cart->state().total(), 35000);

    // The test picks no payment method itself; it waits until the page has selected one before it
    // processes the payment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->selectedMethod().has_value(); }, 10000));
    // The amount is typed with a dot as thousands separator and equals the total, so no change is
    // due.
    page->paidField()->setText(QStringLiteral("35.000"));
    page->process();
    OrderCompletedPage *completed = nullptr;
    // The completed page does not exist until the sale has gone through, so it is looked up again
    // on each poll. The earned points label marks the moment the settled result is shown, and the
    // pointer found last is used by the check below.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            completed = m_view->findChild<OrderCompletedPage *>();
            return completed && showsLabel(completed, QStringLiteral("Poin diperoleh"));
        },
        60000));
    EXPECT_TRUE(showsLabel(completed, QStringLiteral("Poin ditukar")));
    EXPECT_TRUE(cart->state().isEmpty());
    // 10 points redeemed, (36 000 - 1 000) / 10 000 = 3 earned.
    EXPECT_EQ(balance(), 3);
}

} // namespace

// Loyalty sales committed by the checkout repository against the real local server: the sale is
// written by the server and reaches the local database only through its receipt, and a reply
// lost on the way settles the sale once. Skipped unless ./scripts/test started the server.

#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "foundation/utils/id_gen.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/loyalty_journal.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"
#include "application/checkout/data/checkout_repository.h"
#include "domain/sale/cart_state.h"
#include "application/transactions/data/transaction_repository.h"
#include "support/cloud_peer.h"
#include "support/loyalty_peer_fixture.h"
#include "support/fake_sync_recorder.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// A member of the "other" tenant buying two coffees at 18 000; the programme gives a point per
// 10 000, so the sale earns 3.
class LoyaltySalePeerTest : public LoyaltyPeerTest
{
protected:
    // The sync service is not created here. Each test calls startService() itself before it sells,
    // as sell() would otherwise pass on a null service.
    void SetUp() override
    {
        // The base may skip or fail, and that only leaves its own function; the check after it
        // keeps the seeding from running without a server.
        LoyaltyPeerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_recorder = std::make_shared<FakeSyncRecorder>(m_branch, true);

        seedLocalShop([this](const QString &sql, const SqlArgs &args) {
            m_mainDb.connection().execute(sql, args);
        });
    }

    // Keeps just the "earn" rows of the server's ledger, so other kinds of entry, such as a
    // reversal, do not disturb the count of how often the sale was credited.
    [[nodiscard]] QList<Json> earnEvents()
    {
        QList<Json> earned;
        for (const Json &event : loyalty("ledger", {{"account", m_account}})) {
            if (event["kind"] == "earn")
                earned << event;
        }
        return earned;
    }

    // Sells two coffees for 36 000 with 40 000 paid, so 4 000 is change. Returns the order's local
    // id, or lets the repository's exception through.
    QString sell()
    {
        CartState cart = memberCart(2);
        // Id and version come from the programme the fixture set up on the server, while the terms
        // are written out. No points are redeemed, so the whole 36 000 counts for earning.
        cart.loyalty = LoyaltySelection{.accountId = m_account,
                                        .programId = m_program["id"].get<QString>(),
                                        .programVersion = m_program["version"].get<qint64>(),
                                        .earnEvery = 10000,
                                        .redeemValue = 100,
                                        .minimumRedeem = 10,
                                        .maximumPercent = 50};
        // A new repository for each sale is enough, because what must last between calls lives in
        // the DAOs, the recorder and the service of the fixture.
        CheckoutRepository repository({.orders = m_orders,
                                       .stock = m_stock,
                                       .production = m_production,
                                       .recorder = m_recorder,
                                       .isPro = true,
                                       .loyaltySync = m_service});
        return repository.completeSale(cart, 40000, std::nullopt);
    }

    // A missing entry becomes an empty one, so a comparison of its state fails with a readable
    // message instead of reading an empty optional.
    [[nodiscard]] LoyaltyJournalEntry journalEntry(const QString &id)
    {
        return m_service->loyaltyJournal()->entry(id).value_or(LoyaltyJournalEntry{});
    }

    // Follows one sale through the places where it leaves a trace: the local order, the journal,
    // the server's order and the server's ledger. It expects the member to have had no points
    // before.
    void expectSettledHere(const QString &orderId)
    {
        const std::optional<OrderRow> order = m_orders.getOrder(orderId);
        ASSERT_TRUE(order);
        EXPECT_EQ(order->loyaltyAccount, m_account);
        EXPECT_EQ(order->loyaltyState, "settled");
        // 36 000 / 10 000 is 3.6, and only whole points are given.
        EXPECT_EQ(order->loyaltyEarned, 3);
        EXPECT_EQ(journalEntry(orderId).state, "done");
        // The server's order is looked up by the local id it carries. A sale applied twice would
        // show as two rows here, even if the local database held a single one.
        const Json cloud =
            m_device->client.get(QStringLiteral("/items/Orders"),
                                 {DirectusClient::filterParam({{"local_id", {{"_eq", orderId}}}}),
                                  {QStringLiteral("fields"), QStringLiteral("id")}})["data"];
        EXPECT_EQ(cloud.size(), 1U);
        const QList<Json> earned = earnEvents();
        // Fatal, because the next line indexes into the list.
        ASSERT_EQ(earned.size(), 1);
        EXPECT_EQ(earned[0]["points"], 3);
        // The balance is read apart from the ledger, so a credit booked twice would show here as
        // 6.
        EXPECT_EQ(loyalty("account", {{"account", m_account}})["balance"], 3);
    }

    // The DAOs below are built on this database and must be declared after it.
    TestDatabase m_mainDb;
    OrderDao m_orders{m_mainDb};
    StockDao m_stock{m_mainDb};
    ProductionDao m_production{m_mainDb};
    // Same rule for the sync side: the store and the price store refer to this database, so it is
    // created first and destroyed last.
    SyncDatabase m_syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore m_store{m_syncDb};
    BranchPriceStore m_prices{m_syncDb};
    std::shared_ptr<FakeSyncRecorder> m_recorder;
    std::shared_ptr<SyncService> m_service;

    // Needs the signed-in device and the tenant from SetUp(). The service refers to the fixture's
    // own stores, so a test can inspect the journal and the outbox afterwards.
    void startService()
    {
        m_service = std::make_shared<SyncService>(
            m_store, m_device->client, m_mainDb,
            syncSourceList(m_device->client, m_prices, AttachmentStorage(QString()), {}),
            SyncService::Account{m_tenant, user("other", "owner")["id"].get<QString>()});
    }
};

TEST_F(LoyaltySalePeerTest, AnOnlineSaleIsWrittenByTheServerAndArrivesThroughItsReceipt)
{
    startService();
    const QString orderId = sell();
    expectSettledHere(orderId);
    EXPECT_TRUE(journalEntry(orderId).acknowledged);
    QStringList paths;
    // The transport has recorded requests from the fixture's setup as well. Only POSTs under the
    // checkout path are kept, each cut down to its last segment.
    for (const HttpRequest &request : m_device->transport.requests()) {
        if (request.method == "POST" && request.path.startsWith(QLatin1String("/brindo-checkout")))
            paths << request.path.section(QLatin1Char('/'), -1);
    }
    // The comparison starts at the first checkout-context and takes four calls, so anything
    // recorded earlier does not matter. It fixes the order: the receipt is fetched only after the
    // sale is complete.
    EXPECT_EQ(paths.mid(paths.indexOf("checkout-context"), 4),
              QStringList({"checkout-context", "status", "complete", "receipt"}));
    // The device wrote nothing itself: no batch, no outbox.
    EXPECT_TRUE(m_recorder->calls().isEmpty());
    // An outbox entry would be a second way for the same sale to reach the server.
    EXPECT_EQ(m_store.pendingCount(), 0);
}

TEST_F(LoyaltySalePeerTest, AReplyLostAfterTheServerAppliedTheSaleSettlesItOnce)
{
    // Atomic because the handler may run on another thread than the test.
    std::atomic<bool> lose = true;
    // The request is performed for real before the exception is thrown, so the server has applied
    // the sale while the client sees a time-out. exchange(false) returns true just once, so only
    // the first completion loses its reply.
    m_device->transport.setHandler([this, &lose](const HttpRequest &request) {
        HttpResponse response = m_device->curl.perform(request);
        if (request.path.endsWith(QLatin1String("/loyalty/complete")) && lose.exchange(false))
            throw HttpException(HttpFailureKind::ReceiveTimeout, QStringLiteral("time-out"));
        return response;
    });
    startService();
    QString orderId;
    try {
        // The call has to throw. If it returns, the failure is recorded, and the empty order id
        // stops the test below.
        sell();
        ADD_FAILURE() << "a sale whose reply was lost passed";
    } catch (const LoyaltyPendingException &error) {
        // The id in the exception is the order's own id, the only handle the caller has on a sale
        // whose outcome is unknown.
        orderId = error.requestId();
    }
    ASSERT_FALSE(orderId.isEmpty());
    // Nothing is guessed while the outcome is open: the journal remembers the sale as pending and
    // no order is written locally yet.
    EXPECT_EQ(journalEntry(orderId).state, "pending");
    EXPECT_EQ(journalEntry(orderId).error, "CONNECTION_UNCERTAIN");
    EXPECT_FALSE(m_orders.getOrder(orderId));

    // Recovery goes by the journal entry and its order id. The checks then demand one order and
    // one credit on the server, so the sale that was already applied must not be booked a second
    // time.
    m_service->recoverLoyalty();
    expectSettledHere(orderId);
}

TEST_F(LoyaltySalePeerTest, ASaleVoidedOnlineIsReversedByTheServerAndReadsVoidHere)
{
    startService();
    const QString orderId = sell();
    // Proves the starting point of 3 points; otherwise the balance of 0 at the end would say
    // nothing.
    expectSettledHere(orderId);

    OrderQueryDao queries{m_mainDb};
    StatementDao statements{m_mainDb};
    // The same service and DAOs as for the sale are passed in, so the void finds the settled order
    // and its result is read back through m_orders.
    TransactionRepository repository({.loyaltySync = m_service,
                                      .online = true,
                                      .queries = queries,
                                      .orders = m_orders,
                                      .stock = m_stock,
                                      .statements = statements,
                                      .production = m_production,
                                      .recorder = m_recorder});
    EXPECT_TRUE(repository.voidTransaction(orderId).voided);

    const std::optional<OrderRow> order = m_orders.getOrder(orderId);
    ASSERT_TRUE(order);
    // The local row is changed too, although the server does the work, so the cashier sees the
    // void without a separate mirror run.
    EXPECT_EQ(order->status, "Void");
    // The 3 points earned are taken back in full: 3 - 3 = 0.
    EXPECT_EQ(loyalty("account", {{"account", m_account}})["balance"], 0);
    // The server did the reversal; this device queued nothing of its own.
    EXPECT_TRUE(m_recorder->calls().isEmpty());
}

} // namespace

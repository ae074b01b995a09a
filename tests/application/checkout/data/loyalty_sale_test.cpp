/*
 * Sells coffee to a loyalty member through the checkout repository and checks what lands in the
 * local tables, in the loyalty journal and in the log of a scripted server. An offline sale writes
 * its order at once and journals a pending request, while an online sale goes to the server first
 * and gets its order back through the receipt. The fixture builds a new repository for each sale,
 * so what one sale leaves for the next passes through the database and the shared sync service.
 * Several tests therefore end with a second sale, to see whether the journal holds it back or lets
 * it through.
 */
#include "application/checkout/data/checkout_repository.h"

#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/database_connection.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/sync/loyalty_journal.h"
#include "data/sync/sync_service.h"
#include "domain/sale/cart_state.h"
#include "support/fake_loyalty_server.h"
#include "support/fake_sync_recorder.h"
#include "support/sync_testbed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The sync service and journal() are both built with this tenant and cashier, so the tests read
// the journal as the same account that made the sale.
const QString Tenant = QStringLiteral("t1");
const QString Cashier = QStringLiteral("kasir-1");
const QString Branch = QStringLiteral("b1");

// A shop selling "kopi" (tracked, 10 in stock) at 18 000 to a member earning a point per 1 000.
class LoyaltySaleTest : public ::testing::Test, protected SyncTestbed
{
protected:
    void SetUp() override
    {
        exec("INSERT INTO products (id, name) VALUES ('p-kopi', 'Kopi')");
        exec("INSERT INTO items (id, product, cost, price, stock_enabled) VALUES"
             " ('kopi', 'p-kopi', 5000, 18000, 1)");
        // This opening row is the one that count("stocks") still finds after a sale that moved no
        // stock.
        exec("INSERT INTO stocks (item, type, qty, stock, created_at) VALUES"
             " ('kopi', 'In', 10, 10, 1)");
        exec("INSERT INTO accounts (id, type, name) VALUES ('acc-cash', 'cash', 'Kas')");
        // The method is keyed by the name "cash", which sell() passes, and leads to the account
        // above through receipt_account.
        exec("INSERT INTO setting_payment_methods (name, label, type, status, receipt_account)"
             " VALUES ('cash', 'Tunai', 'cash', 'Active', 'acc-cash')");
        // From here on the fake server answers what is sent through the testbed's transport, and
        // its log shows which requests were made.
        transport.setHandler(server.handler());
    }

    void exec(const char *sql, const SqlArgs &args = {})
    {
        mainDb.connection().execute(QString::fromUtf8(sql), args);
    }
    // The table name is spliced into the SQL because an identifier cannot be bound as a parameter,
    // so pass only fixed names here.
    [[nodiscard]] qint64 count(const char *table)
    {
        return mainDb.connection()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)))
            .toInt();
    }

    // Two units at 18000 make a total of 36000. Without member the loyalty selection stays unset
    // and the cart is a plain sale; redeemPoints then has no effect.
    [[nodiscard]] static CartState cart(qint64 redeemPoints = 0, bool member = true)
    {
        CartState cart;
        cart.lines = {CartLine{.itemId = "kopi",
                               .productId = "p-kopi",
                               .name = "Kopi",
                               .price = 18000,
                               .cost = 5000,
                               .qty = 2,
                               .stockEnabled = true}};
        if (member) {
            cart.loyalty = LoyaltySelection{.accountId = "acc-1",
                                            .programId = "prog-1",
                                            .programVersion = 3,
                                            .earnEvery = 1000,
                                            .redeemValue = 100,
                                            .minimumRedeem = 1,
                                            .maximumPercent = 50,
                                            .balance = 500,
                                            .redeemPoints = redeemPoints};
        }
        return cart;
    }

    // withRecorder false: as in lite; branch none: no operational branch.
    [[nodiscard]] std::unique_ptr<CheckoutRepository>
    repository(bool online, bool withRecorder = true, std::optional<QString> branch = Branch)
    {
        // Kept in the fixture so that a test can read the calls after the sale. Each repository
        // replaces it, so the calls seen are those of the latest one.
        recorder = std::make_shared<FakeSyncRecorder>(branch, online);
        // Reads sync as it is at this moment: after a test resets it, the next repository is built
        // without a sync service.
        return std::make_unique<CheckoutRepository>(CheckoutRepository::Dependencies{
            .orders = orders,
            .stock = stock,
            .production = production,
            .recorder = withRecorder ? recorder : nullptr,
            .isPro = true,
            .loyaltySync = sync,
        });
    }
    // Pays 100000, well above the 36000 of the default cart, so a refusal seen through this helper
    // does not come from a short payment. Returns the id of the sale, which also serves as the id
    // of its journal entry.
    QString sell(bool online, const CartState &sold = cart())
    {
        return repository(online)->completeSale(sold, 100000, QStringLiteral("cash"));
    }
    // Builds a new journal over the same database, client and store on each call, so the entries
    // seen are the stored ones and not state held by the repository that sold.
    [[nodiscard]] LoyaltyJournal journal()
    {
        return LoyaltyJournal(mainDb, client, store, Tenant, Cashier);
    }

    // The server's receipt of a sale: its order with the loyalty account.
    static Json receipt(const QString &requestId)
    {
        // The local_id repeats the request id, and that is how the order can be found on the
        // device under the id completeSale returned, although its cloud id differs. The 36 points
        // earned match 36000 at one per 1000.
        return Json{{"Orders", Json::array({{{"id", "cloud-" + requestId},
                                             {"local_id", requestId},
                                             {"number", "SO-77"},
                                             {"subtotal", 36000},
                                             {"total", 36000},
                                             {"status", "Completed"},
                                             {"loyalty_account", "acc-1"},
                                             {"loyalty_state", "settled"},
                                             {"loyalty_earned", 36}}})}};
    }

    // Holds the time still while a test runs, so timestamps do not vary from run to run.
    ScopedFixedClock clock{1736906400};
    OrderDao orders{mainDb};
    StockDao stock{mainDb};
    ProductionDao production{mainDb};
    // The store, client and database come from the base class, which C++ constructs before these
    // members.
    std::shared_ptr<SyncService> sync = std::make_shared<SyncService>(
        store, client, mainDb, sources(), SyncService::Account{Tenant, Cashier});
    std::shared_ptr<FakeSyncRecorder> recorder;
    FakeLoyaltyServer server;
};

TEST_F(LoyaltySaleTest, AnOpenOnlineRequestRefusesEveryPaymentUntilItFails)
{
    // Puts an open request straight into the journal, with no sale behind it. The refusals below
    // must name this id.
    journal().stage("complete", Branch, "earlier", false, "earlier", Json::object());
    // The journal is asked before anything else, whatever the call holds.
    const struct
    {
        // The last two calls could be refused on their own account, as 1000 does not cover 36000
        // and the other cart has no lines. Getting the pending exception for them too shows that
        // the journal check comes first.
        const char *name;
        CartState cart;
        qint64 paid;
    } calls[] = {
        {"a cash sale", cart(0, false), 100000},
        {"a member's sale", cart(), 100000},
        {"a short payment", cart(0, false), 1000},
        {"an empty cart", CartState{}, 0},
    };
    for (const auto &call : calls) {
        SCOPED_TRACE(call.name);
        // Handlers are tried in order, so the pending exception has to be caught before the
        // general one, which reports a refusal for another reason.
        try {
            (void)repository(false)->completeSale(call.cart, call.paid, QStringLiteral("cash"));
            ADD_FAILURE() << "passed an open loyalty request";
        } catch (const LoyaltyPendingException &error) {
            EXPECT_EQ(error.requestId(), "earlier");
        } catch (const std::exception &error) {
            ADD_FAILURE() << "refused for something else first: " << error.what();
        }
    }
    EXPECT_EQ(count("orders"), 0);

    // Closes the request by hand, without the server. The sale that then passes shows that the
    // block follows the stored state of the entry.
    exec("UPDATE loyalty_checkouts SET state = 'failed'");
    EXPECT_NO_THROW(sell(false, cart(0, false)));
    EXPECT_EQ(count("orders"), 1);
}

TEST_F(LoyaltySaleTest, AnOfflineSaleIsStoredWithItsPointsPendingAndItsRequestJournalled)
{
    const QString id = sell(false);

    const std::optional<OrderRow> order = orders.getOrder(id);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->loyaltyState, "pending");
    EXPECT_EQ(order->loyaltyAccount, "acc-1");
    EXPECT_EQ(order->loyaltyProgram, "prog-1");
    EXPECT_EQ(order->loyaltyProgramVersion, 3);
    // 2 x 18000 = 36000, and one point per 1000 gives 36.
    EXPECT_EQ(order->loyaltyEarned, 36);
    EXPECT_EQ(order->loyaltyRedeemed, 0);
    EXPECT_EQ(order->loyaltyDiscountAmount, 0);
    // The operations of this sale travel inside the journalled request, so none of them is handed
    // to the recorder as well.
    EXPECT_TRUE(recorder->calls().isEmpty());
    EXPECT_TRUE(server.log().isEmpty());

    const LoyaltyJournalEntry entry = journal().entries().constFirst();
    EXPECT_EQ(entry.id, id);
    EXPECT_EQ(entry.orderId, id);
    EXPECT_EQ(entry.action, "complete");
    // The order is already on this device when the entry is read. An online sale leaves this flag
    // false.
    EXPECT_TRUE(entry.localCommitted);
    EXPECT_EQ(entry.state, "pending");

    const Json request = Json::parse(entry.request.toStdString());
    QStringList keys;
    for (const auto &[key, value] : request.items())
        keys << QString::fromStdString(key);
    // List equality is positional, so this pins the order of the fields as well as their names:
    // adding, dropping or moving one fails here.
    EXPECT_EQ(keys, QStringList({"request_id", "branch", "account", "program_version",
                                 "redeem_points", "offline", "checkout"}));
    EXPECT_EQ(request["offline"], true);
    EXPECT_EQ(request["program_version"], 3);
    EXPECT_EQ(request["checkout"]["checkout_id"], id.toStdString());
    // Without this flag the loop would pass for a request that holds no stock operation at all.
    bool sawStock = false;
    for (const Json &operation : request["checkout"]["operations"]) {
        EXPECT_EQ(operation["branch"], "b1");
        const std::string collection = operation["collection"].get<std::string>();
        if (collection == "Stocks") {
            sawStock = true;
            // The id is built from the sale and the row, so a sale "s1" with stock row "k1" gives
            // "checkout:s1:stock:k1".
            EXPECT_EQ(operation["payload"]["local_id"],
                      "checkout:" + id.toStdString()
                          + ":stock:" + operation["local_pk"].get<std::string>());
        }
        // The statement names the sale by its local id.
        if (collection == "AccountStatements") {
            EXPECT_EQ(operation["payload"]["entity_id"], id.toStdString());
        }
    }
    EXPECT_TRUE(sawStock);
    // The offline sale blocks no later payment.
    EXPECT_NO_THROW(sell(false, cart(0, false)));
}

TEST_F(LoyaltySaleTest, AFailureAfterTheJournalEntryLeavesNeitherRow)
{
    // The trigger fires only when loyalty_state is updated on an order that already exists, so the
    // sale fails after its order row was written. Both counts being zero shows that the order and
    // the journal entry are undone together.
    exec("CREATE TRIGGER refuse_loyalty BEFORE UPDATE OF loyalty_state ON orders"
         " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_ANY_THROW(sell(false));
    EXPECT_EQ(count("orders"), 0);
    EXPECT_EQ(count("loyalty_checkouts"), 0);
}

TEST_F(LoyaltySaleTest, ALoyaltySaleItCannotSettleIsRefusedWithNothingStored)
{
    // The last two cases redeem nothing and are online, so it is the absent recorder or branch
    // that refuses them. The texts are compared literally because the cashier sees them.
    const struct
    {
        const char *name;
        bool online;
        bool withRecorder;
        std::optional<QString> branch;
        qint64 points;
        const char *message;
    } cases[] = {
        {"offline with points redeemed", false, true, Branch, 10, "Penukaran poin wajib online."},
        {"without a recorder", true, false, Branch, 0,
         "Loyalty memerlukan sesi Pro dan cabang aktif."},
        {"without a branch", true, true, std::nullopt, 0,
         "Loyalty memerlukan sesi Pro dan cabang aktif."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            repository(c.online, c.withRecorder, c.branch)
                ->completeSale(cart(c.points), 100000, QStringLiteral("cash"));
            ADD_FAILURE() << "the sale passed";
        } catch (const AppException &error) {
            EXPECT_EQ(error.userText(), c.message);
        }
        EXPECT_EQ(count("orders"), 0);
        EXPECT_EQ(count("loyalty_checkouts"), 0);
        // Holds for the online cases too: the refusal comes before any request is sent.
        EXPECT_TRUE(server.log().isEmpty());
    }
    // Without a journal (no signed-in cashier) a loyalty cart is refused too.
    sync.reset();
    // This sale is online and has a recorder and a branch, which leaves the absent sync service as
    // the reason for the refusal.
    EXPECT_THROW(sell(true), AppException);
}

TEST_F(LoyaltySaleTest, AnOnlineSaleReachesThisDeviceOnlyThroughTheServersReceipt)
{
    // Starts at -1 so that a request that never reached the server cannot pass for one that found
    // no rows.
    qint64 ordersWhenSent = -1;
    // Runs while the sale waits for its answer, so the count is taken at the moment the request
    // arrives. Adding up three tables catches a row written early in any of them.
    server.resultOf = [&](const QString &, const Json &request) {
        ordersWhenSent = count("orders") + count("order_items") + count("account_statements");
        return Json{{"mappings", Json::array({{{"collection", "Orders"},
                                               {"local_pk", request["request_id"]},
                                               {"cloud_id", "cloud-x"}}})},
                    {"loyalty", {{"state", "settled"}}}};
    };
    server.receiptOf = [](const QString &id) { return receipt(id); };

    const QString id = sell(true, cart(10));
    EXPECT_EQ(ordersWhenSent, 0);
    // The sequence matters: the status is asked before the sale is sent, and the receipt is
    // fetched only after that.
    EXPECT_EQ(server.log(), QStringList({"checkout-context \"b1\"", "status " + id,
                                         "complete " + id, "receipt " + id}));
    const std::optional<OrderRow> order = orders.getOrder(id);
    ASSERT_TRUE(order);
    // This number exists only in the scripted receipt, so the stored order must have come from
    // there.
    EXPECT_EQ(order->number, "SO-77");
    EXPECT_EQ(order->loyaltyAccount, "acc-1");
    const LoyaltyJournalEntry entry = journal().entries().constFirst();
    EXPECT_EQ(entry.state, "done");
    EXPECT_TRUE(entry.acknowledged);
    // Stays false although the order is now stored, because it arrived through the receipt and was
    // not written by the sale itself.
    EXPECT_FALSE(entry.localCommitted);
    EXPECT_EQ(Json::parse(entry.request.toStdString())["redeem_points"], 10);
    // An entry that is done no longer holds up payments.
    EXPECT_NO_THROW(sell(true, cart(0, false)));
}

TEST_F(LoyaltySaleTest, AnOnlineSaleWhoseRecoveryFailsLeavesNothingAndBlocksTheNextPayment)
{
    // The receipt never brings the order.
    const auto sale = cart();
    // This test scripts no receipt, so the sale ends in an exception while its request is still
    // open.
    EXPECT_THROW(sell(true, sale), AppException);
    EXPECT_EQ(count("orders"), 0);
    EXPECT_EQ(count("order_items"), 0);
    EXPECT_EQ(count("stocks"), 1);
    // Even an offline cash sale without a member is held back until the open request is resolved.
    EXPECT_THROW(sell(false, cart(0, false)), LoyaltyPendingException);
}

TEST_F(LoyaltySaleTest, AnOnlineSaleTheServerRefusesReachesThePaymentPageAndBlocksNothing)
{
    // Unlike a receipt that never brings the order, a refusal is a definite answer: the entry is
    // closed as failed and the next sale goes through.
    server.refuseWith = QStringLiteral("LOYALTY_PRICE_CHANGED");
    try {
        sell(true);
        ADD_FAILURE() << "a refused sale passed";
    } catch (const HttpException &error) {
        // The HTTP error reaches the caller with its status intact and is not turned into a
        // pending exception.
        EXPECT_EQ(error.status(), 409);
    }
    EXPECT_EQ(count("orders"), 0);
    EXPECT_EQ(journal().entries().constFirst().state, "failed");
    EXPECT_NO_THROW(sell(false, cart(0, false)));
}

} // namespace

/*
 * Follows a loyalty request from being staged in the local journal to being settled by the server.
 * Sending first asks the server for the request's status and posts the action only if that gives
 * no result, which keeps a lost reply from applying it twice. A row moves from pending to
 * committed when an answer is stored, and to done once the server's rows have been mirrored; it
 * can also end as failed or superseded. Most tests drive the journal directly, while the recovery
 * tests go through SyncService. FakeLoyaltyServer logs each call, so the tests can check the order
 * as well as the outcome.
 */
#include "data/sync/loyalty_journal.h"

#include "foundation/utils/json.h"
#include "data/local/daos/order_dao.h"
#include "data/local/database_connection.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/sync/sync_service.h"
#include "support/fake_loyalty_server.h"
#include "support/sync_testbed.h"

#include "data/local/schema_registry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const QString JournalTenant = QStringLiteral("t1");
const QString Cashier = QStringLiteral("kasir-1");
const QString OtherCashier = QStringLiteral("kasir-2");
const QString Branch = QStringLiteral("b1");

// A request body; the server keys what it applied by its "request_id".
Json body(qint64 total, const QString &id = QStringLiteral("r1"))
{
    // Key order matters: the journal's stored request is compared as text, with request_id, branch
    // and total in this order.
    return Json{{"request_id", id}, {"branch", "b1"}, {"total", total}};
}

class LoyaltyJournalTest : public ::testing::Test, protected SyncTestbed
{
protected:
    void SetUp() override { transport.setHandler(server.handler()); }

    [[nodiscard]] LoyaltyJournal journal(const QString &actor = Cashier)
    {
        // A new journal is made for each call, so anything carried from one step to the next must
        // have gone through the database.
        return LoyaltyJournal(mainDb, client, store, JournalTenant, actor);
    }
    [[nodiscard]] std::unique_ptr<SyncService> service(const QString &actor = Cashier)
    {
        return std::make_unique<SyncService>(store, client, mainDb, sources(),
                                             SyncService::Account{JournalTenant, actor});
    }
    [[nodiscard]] LoyaltyJournalEntry row(const QString &id)
    {
        // A missing row is reported here and replaced by an empty entry, so the checks that follow
        // fail normally and never read an empty optional.
        const std::optional<LoyaltyJournalEntry> found = journal().entry(id);
        EXPECT_TRUE(found) << id.toStdString();
        return found.value_or(LoyaltyJournalEntry{});
    }
    void setState(const QString &id, const char *state)
    {
        // Writes the state directly, bypassing the journal, to set up situations without playing
        // through the calls that lead to them.
        mainDb.connection().execute(
            QStringLiteral("UPDATE loyalty_checkouts SET state = ? WHERE id = ?"), {state, id});
    }
    // Sends the oldest listed row whatever its state. The journal must not be empty, as
    // constFirst() needs an element.
    void sendFirst() { journal().send(journal().entries().constFirst()); }

    FakeLoyaltyServer server;
};

TEST_F(LoyaltyJournalTest, ARequestIdServesOneRequestOnly)
{
    // The boolean tells whether the sale is already committed on this device. The argument after
    // it is the order's id, the same as the request id for a sale but different for a void.
    journal().stage("complete", Branch, "r1", false, "r1", body(100));
    // The same request again changes nothing.
    journal().stage("complete", Branch, "r1", false, "r1", body(100));
    ASSERT_EQ(journal().entries().size(), 1);
    EXPECT_EQ(row("r1").request,
              QStringLiteral(R"({"request_id":"r1","branch":"b1","total":100})"));
    EXPECT_EQ(row("r1").state, "pending");

    const struct
    {
        const char *name;
        const char *state;
        QString actor;
        Json request;
    } cases[] = {
        {"another body", "pending", Cashier, body(200)},
        {"another body after a rejection", "failed", Cashier, body(200)},
        {"the same body by another cashier", "pending", OtherCashier, body(100)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the state each case needs, which also clears away the one left by the case before.
        setState("r1", c.state);
        try {
            journal(c.actor).stage("complete", Branch, "r1", false, "r1", c.request);
            ADD_FAILURE() << "a reused request id was staged";
        } catch (const AppException &error) {
            EXPECT_EQ(error.userText(), "Identitas request Loyalty sudah digunakan.");
        }
        // The refused attempt must leave both the first request and its owner in place.
        EXPECT_EQ(row("r1").request,
                  QStringLiteral(R"({"request_id":"r1","branch":"b1","total":100})"));
        EXPECT_EQ(row("r1").actor, Cashier);
    }
}

TEST_F(LoyaltyJournalTest, AConfirmedStatusSettlesWithoutPostingTheActionAgain)
{
    journal().stage("complete", Branch, "r1", false, "r1", body(100));
    // The server already holds a result for r1 before anything is sent, as if an earlier attempt
    // had got through.
    server.settle("r1", {{"loyalty", {{"state", "settled"}}}});
    sendFirst();
    EXPECT_EQ(row("r1").state, "committed");
    EXPECT_EQ(row("r1").response, QStringLiteral(R"({"loyalty":{"state":"settled"}})"));
    // One status call and no "complete" shows that the known result was taken over without
    // posting.
    EXPECT_EQ(server.log(), QStringList({"status r1"}));
}

TEST_F(LoyaltyJournalTest, ALostReplyIsSettledThroughStatusAndAppliedOnce)
{
    journal().stage("complete", Branch, "r1", false, "r1", body(100));
    // The server still applies the action; only its answer is lost, so the device can't tell
    // whether it worked.
    server.dropNextReply = true;
    EXPECT_THROW(sendFirst(), LoyaltyPendingException);
    EXPECT_EQ(row("r1").state, "pending");
    EXPECT_EQ(row("r1").error, "CONNECTION_UNCERTAIN");

    journal().drain();
    EXPECT_EQ(row("r1").state, "committed");
    // The error from the first attempt is cleared once the result is known.
    EXPECT_FALSE(row("r1").error);
    EXPECT_EQ(server.applied("r1"), 1);
    // The first send asks for the status, learns nothing and posts. The drain asks again, finds
    // the result and stops there, so the action is applied once.
    EXPECT_EQ(server.log(), QStringList({"status r1", "complete r1", "status r1"}));
}

TEST_F(LoyaltyJournalTest, ARefusalFailsTheRequestOnlyWhenTheServerKnowsNothingOfIt)
{
    // Failing a request takes two things: a code that counts as a rejection, and a status check
    // afterwards showing that the server has no result. If either is missing the row stays
    // pending, because the payment might still have gone through.
    const struct
    {
        const char *name;
        QString code;
        bool statusDownAfterRefusal;
        bool localCommitted;
        const char *state;
        bool httpErrorReachesCaller;
    } cases[] = {
        {"an online sale with a changed price", "LOYALTY_PRICE_CHANGED", false, false, "failed",
         true},
        {"the same while status is unreachable", "LOYALTY_PRICE_CHANGED", true, false, "pending",
         false},
        {"an offline sale the server refused", "LOYALTY_PRICE_CHANGED", false, true, "failed",
         false},
        {"a code that is no rejection", "INTERNAL_SERVER_ERROR", false, false, "pending", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The id r1 is used by every case, and a row left over would keep the new one from being
        // staged with its own commit flag.
        mainDb.connection().execute(QStringLiteral("DELETE FROM loyalty_checkouts"));
        journal().stage("complete", Branch, "r1", c.localCommitted, "r1", body(100));
        server.refuseWith = c.code;
        server.statusDownAfterRefusal = c.statusDownAfterRefusal;
        try {
            sendFirst();
            ADD_FAILURE() << "a refused request passed";
        } catch (const LoyaltyPendingException &error) {
            // An offline sale is reported as pending even though its row is failed: the sale
            // already exists on this device and can't simply be turned down. Only an online sale
            // passes the HTTP error on to the caller.
            EXPECT_FALSE(c.httpErrorReachesCaller);
            EXPECT_EQ(error.requestId(), "r1");
        } catch (const HttpException &error) {
            EXPECT_TRUE(c.httpErrorReachesCaller);
            EXPECT_EQ(error.status(), 409);
            EXPECT_TRUE(error.body().contains(c.code));
        }
        // Ends an outage started by this case so that it doesn't spill into the next one.
        server.statusDown = false;
        EXPECT_EQ(row("r1").state, c.state);
        // The refusal code is kept in both outcomes, also when the row remains pending.
        EXPECT_EQ(row("r1").error, c.code);
    }
}

TEST_F(LoyaltyJournalTest, AnUnreachableServerLeavesTheRequestPendingAndUnsent)
{
    journal().stage("complete", Branch, "r1", false, "r1", body(100));
    // Status comes first, so without an answer to it the action is never posted; the applied count
    // of 0 below confirms that.
    server.statusDown = true;
    EXPECT_THROW(sendFirst(), LoyaltyPendingException);
    EXPECT_EQ(row("r1").state, "pending");
    EXPECT_EQ(row("r1").error, "CONNECTION_UNCERTAIN");
    EXPECT_EQ(server.applied("r1"), 0);
}

TEST_F(LoyaltyJournalTest, AReplyOfTheWrongShapeLeavesTheRowAsItWas)
{
    journal().stage("complete", Branch, "r1", false, "r1", body(100));
    // A well-formed reply with a number where an object belongs. It proves neither success nor
    // failure, so the row gets no response and, unlike with a lost connection, no error code.
    transport.setHandler([](const HttpRequest &) { return jsonResponse(200, Json{{"data", 5}}); });
    EXPECT_THROW(sendFirst(), LoyaltyPendingException);
    EXPECT_EQ(row("r1").state, "pending");
    EXPECT_FALSE(row("r1").error);
    EXPECT_FALSE(row("r1").response);
}

TEST_F(LoyaltyJournalTest, MappingsPairStocksOnlyForAnOfflineSaleAndFinishTheirOutbox)
{
    // Each answer pairs the order and a stock row, with a plain string added that has to be
    // skipped. The stock's local key is the number 7 for both sales, and is expected back as the
    // text "7".
    server.resultOf = [](const QString &, const Json &request) {
        const std::string id = request.at("request_id").get<std::string>();
        return Json{
            {"mappings",
             Json::array({{{"collection", "Orders"}, {"local_pk", id}, {"cloud_id", "cloud-" + id}},
                          {{"collection", "Stocks"}, {"local_pk", 7}, {"cloud_id", "stock-" + id}},
                          "not an object"})}};
    };
    // An ordinary outbox entry for the same order. The mapping in the offline sale's answer must
    // finish it, which brings the pending count from 1 to 0.
    store.enqueue("outbox-1", "Orders", "update", "offline-sale", "{}", std::nullopt, 1);
    journal().stage("complete", Branch, "online-sale", false, "online-sale",
                    body(1, "online-sale"));
    journal().stage("complete", Branch, "offline-sale", true, "offline-sale",
                    body(2, "offline-sale"));
    journal().drain();

    EXPECT_EQ(store.cloudIdFor("Orders", "online-sale"), "cloud-online-sale");
    EXPECT_EQ(store.cloudIdFor("Orders", "offline-sale"), "cloud-offline-sale");
    // The online sale's order is paired but its stock row is not, although the answer names both
    // in the same way.
    EXPECT_EQ(store.localIdFor("Stocks", "stock-online-sale"), std::nullopt);
    EXPECT_EQ(store.localIdFor("Stocks", "stock-offline-sale"), "7");
    EXPECT_EQ(store.pendingCount(), 0);
}

TEST_F(LoyaltyJournalTest, DrainSendsOpenRequestsInOrderAndStopsAtAnotherCashiers)
{
    // Seven rows, of which two are sent. Done, superseded and failed online requests are passed
    // over, while a failed offline one is tried again because its sale still stands on this
    // device.
    const struct
    {
        const char *id;
        const char *state;
        bool localCommitted;
        QString actor;
    } rows[] = {
        {"done", "done", false, Cashier},
        {"superseded", "superseded", true, Cashier},
        {"refused-online", "failed", false, Cashier},
        {"refused-offline", "failed", true, Cashier},
        {"open", "pending", false, Cashier},
        {"foreign", "pending", false, OtherCashier},
        {"after", "pending", false, Cashier},
    };
    for (const auto &r : rows) {
        // Each row is staged as pending by its own cashier before its state is forced, so the list
        // order is also the journal order.
        journal(r.actor).stage("complete", Branch, r.id, r.localCommitted, r.id, body(1, r.id));
        setState(r.id, r.state);
    }
    try {
        journal().drain();
        ADD_FAILURE() << "another cashier's request was passed by";
    } catch (const LoyaltyPendingException &error) {
        EXPECT_EQ(error.requestId(), "foreign");
    }
    EXPECT_EQ(server.log(), QStringList({"status refused-offline", "complete refused-offline",
                                         "status open", "complete open"}));
    // This row belongs to the current cashier but comes after the foreign one. The drain stops
    // there and doesn't skip ahead, which keeps the requests in order.
    EXPECT_EQ(row("after").state, "pending");
    // Sign-out is refused to every cashier of the device while it is open.
    EXPECT_THROW(assertLoyaltySettled(mainDb), LoyaltyPendingException);
}

TEST_F(LoyaltyJournalTest, MirroredSettlesOnlyAnAnsweredRequest)
{
    journal().stage("complete", Branch, "r1", true, "r1", body(1));
    // Without an answer from the server there is nothing to settle, so the call changes nothing
    // and raises no error.
    journal().mirrored("r1", QStringLiteral("settled"));
    EXPECT_EQ(row("r1").state, "pending");
    EXPECT_FALSE(row("r1").response);
    // A request can be marked as mirrored only by the cashier who staged it.
    EXPECT_THROW(journal(OtherCashier).mirrored("r1", std::nullopt), AppException);

    journal().drain();
    journal().mirrored("r1", QStringLiteral("settled"));
    EXPECT_EQ(row("r1").state, "done");
    // The local order's state is added to the stored answer as mirrored_order_state. Recovery can
    // later compare it with the order to notice a change.
    EXPECT_EQ(row("r1").response, QStringLiteral(R"({"loyalty":{"state":"settled","earned":1,)"
                                                 R"("redeemed":0},"mirrored_order_state":)"
                                                 R"("settled"})"));
}

TEST_F(LoyaltyJournalTest, AMirrorWaitsOnlyForOfflineSalesWithoutAnAnswer)
{
    journal().stage("complete", Branch, "online", false, "online", body(1, "online"));
    // The online sale is still pending here and doesn't hold up a mirror, since nothing of it has
    // been committed locally.
    EXPECT_NO_THROW(journal().assertMirrorSafe());
    journal().stage("complete", Branch, "offline", true, "offline", body(1, "offline"));
    EXPECT_THROW(journal().assertMirrorSafe(), LoyaltyPendingException);
    // An answer is enough to lift the block; the rows needn't have been marked as mirrored.
    journal().drain();
    EXPECT_NO_THROW(journal().assertMirrorSafe());
}

// The server's rows of a settled sale: the order with its loyalty account, a statement naming
// it by cloud id, and a purchase statement.
Json receiptRows(const QString &requestId, const char *loyaltyState = "settled")
{
    // For the request "mine" this gives "cloud-mine", the cloud id that its statements refer to.
    const QString cloudOrder = QStringLiteral("cloud-") + requestId;
    // The amounts 5000, 1 and 2 differ so that a query can sort by them. The last two entries, an
    // unknown collection and a value that is no list, must be ignored without failing the receipt.
    return Json{
        {"Orders", Json::array({{{"id", cloudOrder},
                                 {"local_id", requestId},
                                 {"number", "SO-9"},
                                 {"subtotal", 5000},
                                 {"total", 5000},
                                 {"status", "Completed"},
                                 {"loyalty_account", "acc-1"},
                                 {"loyalty_state", loyaltyState}}})},
        {"AccountStatements", Json::array({{{"id", "st-order-" + requestId},
                                            {"number", "N1-" + requestId},
                                            {"entity", "Orders"},
                                            {"entity_id", cloudOrder},
                                            {"amount", 5000},
                                            {"type", "Debit"}},
                                           {{"id", "st-unmapped-" + requestId},
                                            {"number", "N2-" + requestId},
                                            {"entity", "Orders"},
                                            {"entity_id", "cloud-unknown"},
                                            {"amount", 1},
                                            {"type", "Debit"}},
                                           {{"id", "st-purchase-" + requestId},
                                            {"number", "N3-" + requestId},
                                            {"entity", "Purchase"},
                                            {"entity_id", cloudOrder},
                                            {"amount", 2},
                                            {"type", "Credit"}}})},
        {"NotACollection", Json::array({{{"id", "x"}}})},
        {"Customers", "not a list"},
    };
}

TEST_F(LoyaltyJournalTest, RecoveryReplaysEachSettledRequestOfThisCashierOnce)
{
    server.receiptOf = [](const QString &id) { return receiptRows(id); };
    journal().stage("complete", Branch, "mine", false, "mine", body(1, "mine"));
    // Another cashier's settled sale, reversed here since: only that cashier fetches it again.
    journal(OtherCashier).stage("complete", Branch, "theirs", false, "theirs", body(2, "theirs"));
    setState("theirs", "done");
    // The stored answer says settled while the order inserted next says reversed. That mismatch
    // would trigger a new fetch if the row belonged to this cashier.
    mainDb.connection().execute(QStringLiteral(
        "UPDATE loyalty_checkouts SET response = '{\"loyalty\":{\"state\":\"settled\"}}' "
        "WHERE id = 'theirs'"));
    mainDb.connection().execute(
        QStringLiteral("INSERT INTO orders (id, number, subtotal, total, loyalty_account, "
                       "loyalty_state) VALUES ('theirs', 'SO-1', 0, 0, 'acc-1', 'reversed')"));

    const std::unique_ptr<SyncService> sync = service();
    sync->recoverLoyalty();
    EXPECT_EQ(row("mine").state, "done");
    EXPECT_EQ(row("theirs").state, "done");
    EXPECT_FALSE(server.log().contains("receipt theirs"));

    const std::optional<OrderRow> order = OrderDao(mainDb).getOrder("mine");
    ASSERT_TRUE(order);
    EXPECT_EQ(order->loyaltyAccount, "acc-1");
    // A sale's statement names the local order; others keep what the server sent.
    EXPECT_EQ(rowTexts(mainDb.connection(),
                       "SELECT entity || ':' || entity_id FROM account_statements ORDER BY amount"),
              QStringList({"Orders:cloud-unknown", "Purchase:cloud-mine", "Orders:mine"}));

    // The state recorded at the first replay still equals the order's, so no second receipt is
    // fetched.
    sync->recoverLoyalty();
    EXPECT_EQ(server.log().count("receipt mine"), 1);

    // A reversal made here after the sale was settled brings the server's rows once more.
    OrdersCompanion reversed;
    reversed.loyaltyState = QStringLiteral("reversed");
    OrderDao(mainDb).updateOrder("mine", reversed);
    // The server now reports the reversal as well. The first run below fetches and records it, the
    // second finds both sides equal, and the total stays at 2.
    server.receiptOf = [](const QString &id) { return receiptRows(id, "reversed"); };
    sync->recoverLoyalty();
    sync->recoverLoyalty();
    EXPECT_EQ(server.log().count("receipt mine"), 2);
}

TEST_F(LoyaltyJournalTest, AReceiptWithoutTheOrderLeavesTheRequestToReplay)
{
    journal().stage("complete", Branch, "r1", false, "r1", body(1));
    const std::unique_ptr<SyncService> sync = service();
    try {
        sync->recoverLoyalty();
        ADD_FAILURE() << "an incomplete receipt passed";
    } catch (const AppException &error) {
        EXPECT_EQ(error.userText(), "Mirror transaksi Loyalty belum lengkap.");
    }
    // The answer is stored but the row isn't done, so a later recovery can ask for the receipt
    // again.
    EXPECT_EQ(row("r1").state, "committed");
}

TEST_F(LoyaltyJournalTest, AVoidPendingResultSettlesTheSaleItTookOver)
{
    // Returns the rows of "sale" whichever request is asked about, since the void has no order of
    // its own.
    server.receiptOf = [](const QString &) { return receiptRows("sale", "reversed"); };
    journal().stage("complete", Branch, "sale", true, "sale", body(1, "sale"));
    // The void takes over the unsent sale, so the sale is no longer sent by itself.
    setState("sale", "superseded");
    server.resultOf = [](const QString &, const Json &) {
        // The answer settles two requests at once: settled_request names the sale, checkout_result
        // is the outcome for it, and the rest belongs to the void.
        return Json{{"settled_request", "sale"},
                    {"checkout_result", {{"loyalty", {{"state", "rejected"}}}}},
                    {"loyalty", {{"state", "reversed"}}}};
    };
    // Here the request id and the order id differ: "void-1" acts on the order "sale" and carries
    // the sale's original body.
    journal().stage("void-pending", Branch, "void-1", true, "sale",
                    {{"request_id", "void-1"}, {"pending", body(1, "sale")}});
    EXPECT_THROW(assertLoyaltySettled(mainDb), LoyaltyPendingException);

    service()->recoverLoyalty();
    // The sale reaches done through the void's answer, even though its own checkout result is a
    // rejection.
    EXPECT_EQ(row("sale").state, "done");
    EXPECT_EQ(row("void-1").state, "done");
    EXPECT_NO_THROW(assertLoyaltySettled(mainDb));
}

// The main database in a file that a test can close and open again, as at a restart.
class FileDatabase final : public DatabaseContext
{
public:
    explicit FileDatabase(const QString &path)
        : m_connection(std::make_unique<DatabaseConnection>(path))
    {
        // Runs on every opening, also on a file that already has the tables, so the script must
        // leave existing rows in place.
        m_connection->executeScript(Schema::createScript());
    }
    DatabaseConnection &connection() override { return *m_connection; }
    std::optional<QString> resolveStockBranch() const override { return std::nullopt; }

private:
    std::unique_ptr<DatabaseConnection> m_connection;
};

TEST_F(LoyaltyJournalTest, AStagedRequestOutlivesARestartAndStillBlocksTheNextSale)
{
    // Declared before the databases so that it is destroyed after them; the folder is removed only
    // once the file is closed.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("brindo.db"));
    {
        // The inner scope ends the first connection before the second opens, so the row can only
        // come from the file.
        FileDatabase db(path);
        LoyaltyJournal(db, client, store, JournalTenant, Cashier)
            .stage("complete", Branch, "r1", false, "r1", body(100));
    }
    FileDatabase reopened(path);
    LoyaltyJournal journal(reopened, client, store, JournalTenant, Cashier);
    ASSERT_EQ(journal.entries().size(), 1);
    EXPECT_EQ(journal.entries().constFirst().state, "pending");
    EXPECT_FALSE(journal.entries().constFirst().acknowledged);
    EXPECT_THROW(assertLoyaltySettled(reopened), LoyaltyPendingException);
}

TEST_F(LoyaltyJournalTest, WithoutACashierThereIsNoJournalAndNothingToRecover)
{
    // An empty actor stands for nobody signed in. Callers have to expect a null journal, and
    // recovery returns without contacting the server.
    const std::unique_ptr<SyncService> sync = service(QString());
    EXPECT_EQ(sync->loyaltyJournal(), nullptr);
    sync->recoverLoyalty();
    EXPECT_TRUE(transport.requests().isEmpty());
}

} // namespace

// Dining tables and self-orders against the real local server: tables written through the sync
// queue, a customer's order through a table link, the inbox, the realtime event and the review.
// Skipped unless ./scripts/test started the server.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/dining_table_dao.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/remote/directus_realtime.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_mappers.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"
#include "application/checkout/data/checkout_repository.h"
#include "application/dining_tables/data/dining_table_board_repository.h"
#include "application/dining_tables/data/dining_table_repository.h"
#include "application/home/data/dashboard_repository.h"
#include "application/self_order/data/self_order_qr_repository.h"
#include "application/self_order/data/self_order_repository.h"
#include "domain/sale/cart_state.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

namespace {

// Follows guests' orders from a table link to a paid sale and checks the result in the server's
// own rows. The fixture signs in an owner and supplies helpers that create rows, fetch a table's
// token and submit an order without sign-in; SellingTill adds a till with its own databases, sync
// and checkout. An order is submitted, approved, mirrored to a till, turned into a cart and paid,
// and each step needs the one before. Server data is shared between tests, so table names carry
// random tags and rows are looked up by id, name or table.
constexpr int WaitMs = 10000;

const SelfOrderServiceTexts kQrTexts{QStringLiteral("invalid"), QStringLiteral("refused"),
                                     QStringLiteral("unreachable")};

// A till of the tenant: its own databases, writing straight to the cloud as the given user.
struct SellingTill
{
    // The signed-in device is moved into its member first, so the later initialisers must go
    // through device and not through the emptied parameter. The callbacks capture this, which ties
    // them to the till's address.
    SellingTill(std::unique_ptr<PeerDevice> signedIn, const QString &tenantId,
                const QString &userId, const QString &branch, bool canSeeCost)
        : device(std::move(signedIn))
        , service(store, device->client, mainDb,
                  syncSourceList(device->client, prices, AttachmentStorage(QString()),
                                 {.includeCost = canSeeCost, .jobsFlowId = {}}),
                  {tenantId, userId})
        , recorder(std::make_shared<SyncRecorder>(store, branch, SyncRecorder::Signals{}, &service,
                                                  true, true))
        , repository(
              {.orders = orders,
               .stock = stock,
               .production = production,
               .recorder = recorder,
               .isPro = true,
               .canSeeCost = canSeeCost,
               .productionMirror = [] { return true; },
               .onSyncPending = [this](const QString &, const QString &text) { notices << text; },
               .branchCost = [this, branch](const QString &item) -> std::optional<double> {
                   // Looked up on each call, so prices mirrored after construction are seen. A
                   // branch without a row for the item and a row without a cost give the same
                   // empty answer.
                   const std::optional<BranchItemPrice> price = prices.get(branch, item);
                   return price ? price->cost : std::nullopt;
               }})
    {}

    [[nodiscard]] QStringList rows(const char *sql, const SqlArgs &args = {})
    {
        return rowTexts(mainDb.connection(), QString::fromUtf8(sql), args);
    }

    // Members are built in this order whatever the initialiser list says, and each relies on those
    // above it: the store and prices on syncDb, the service on the store, the recorder on the
    // service, the repository on the DAOs and the recorder. Moving one up would hand it an object
    // not yet built.
    std::unique_ptr<PeerDevice> device;
    TestDatabase mainDb;
    OrderDao orders{mainDb};
    StockDao stock{mainDb};
    ProductionDao production{mainDb};
    // An in-memory SQLite database belongs to its connection, so two tills share no queue and no
    // id mappings.
    SyncDatabase syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore store{syncDb};
    BranchPriceStore prices{syncDb};
    SyncService service;
    std::shared_ptr<SyncRecorder> recorder;
    CheckoutRepository repository;
    // Filled by the onSyncPending callback. The tests expect it to be empty after a sale, together
    // with a pending count of 0.
    QStringList notices;
};

class SelfOrderPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        // The skip does not unwind out of the base call, so the sign-in has to be held back here.
        if (IsSkipped())
            return;
        m_owner = signedIn("demo", "owner");
        m_branch = tenant("demo")["branch"].get<QString>();
        m_tenant = tenant("demo")["subscription"].get<QString>();
    }

    // The token getter keeps a reference to the device, so the device must outlive the client. It
    // reads the token when called, not when the client is made.
    [[nodiscard]] SelfOrderServiceClient service(PeerDevice &device) const
    {
        return SelfOrderServiceClient(m_url, [&device] { return device.tokens.accessToken(); }, {});
    }

    // The tenant is the caller's but the branch stays the fixture's, which lets a test act as
    // another tenant on this branch. The repositories made here share one bump counter and point
    // back to the fixture, so they must not outlive it.
    [[nodiscard]] std::unique_ptr<SelfOrderRepository> selfOrders(PeerDevice &device,
                                                                  const QString &tenantId)
    {
        return std::make_unique<SelfOrderRepository>(
            std::make_shared<CloudReadApi>(device.client,
                                           CloudReadApi::Scope{tenantId, m_branch, false}),
            service(device), [this] { ++m_orderBumps; });
    }

    // Writes as the demo owner and returns the server's id, which is a different id from any
    // local_id in the row.
    [[nodiscard]] QString created(const char *collection, const Json &row) const
    {
        return m_owner->client.post(QStringLiteral("/items/") + collection, row)["data"]["id"]
            .get<QString>();
    }

    // The raw token of the link the service answers for the action.
    [[nodiscard]] QString tableToken(const QString &table, const char *action) const
    {
        // A missing url makes at() throw, which ends the test here instead of letting it go on
        // with an empty token.
        const Json answer =
            SelfOrderServiceClient(m_url, [this] { return m_owner->tokens.accessToken(); }, {})
                .post(QStringLiteral("/api/internal/table-token"),
                      {{"table_id", table}, {"action", action}}, kQrTexts);
        return QUrlQuery(QUrl(answer.at("url").get<QString>()))
            .queryItemValue(QStringLiteral("token"));
    }

    // A customer's order without sign-in: the status and the answer.
    [[nodiscard]] std::pair<int, Json> submit(const QString &token, const Json &lines) const
    {
        // The request goes through the bare transport with no access token, as a guest's would,
        // and the status comes back as a number so that a refusal such as 403 can be compared.
        CurlTransport transport(m_url);
        HttpRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/api/public/self-order");
        request.setHeader("Content-Type", "application/json");
        request.body = QByteArray::fromStdString(
            Json{{"token", token}, {"customer_name", "Sari"}, {"lines", lines}}.dump());
        const HttpResponse response = transport.perform(request);
        // Parsing with exceptions off turns a body that is not JSON into a discarded value, so the
        // status can still be checked.
        return {response.status, Json::parse(response.body.toStdString(), nullptr, false)};
    }

    std::unique_ptr<PeerDevice> m_owner;
    QString m_branch;
    QString m_tenant;
    // Counts the callbacks of the repositories made by selfOrders(). The fixture is built anew for
    // each test, so the count starts at 0.
    std::atomic<int> m_orderBumps = 0;
};

TEST_F(SelfOrderPeerTest, ATableRemovedAndMadeAgainReachesTheServerUnderItsNameOnce)
{
    // The till's side is local and in memory, while the sync service writes through the owner's
    // client, so the rows checked below are the server's.
    TestDatabase mainDb;
    SyncDatabase syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore store{syncDb};
    BranchPriceStore prices{syncDb};
    SyncService sync(store, m_owner->client, mainDb,
                     syncSourceList(m_owner->client, prices, AttachmentStorage(QString()), {}),
                     SyncService::Account{m_tenant, user("demo", "owner")["id"].get<QString>()});
    auto recorder =
        std::make_shared<SyncRecorder>(store, m_branch, SyncRecorder::Signals{}, &sync, true, true);
    DiningTableDao dao(mainDb);
    DiningTableRepository tables(dao, recorder);

    const QString name = QStringLiteral("Meja ") + IdGen::v4().left(8);
    const CreatedDiningTable first = tables.create(m_branch, name, std::nullopt, 4, 0);
    EXPECT_TRUE(first.result.allQueued);
    // The removal has to come between the two creates, because both tables claim the same branch
    // and name.
    EXPECT_TRUE(tables.remove(first.table).allQueued);
    const CreatedDiningTable second = tables.create(m_branch, name, std::nullopt, 4, 0);
    EXPECT_TRUE(second.result.allQueued);

    // Asked by name and not by id, so an unexpected third row would show too, and sorted by
    // creation so that the removed table comes first. Nothing waits for the queue here: the writes
    // must have reached the server by the time the calls above return.
    const Json rows = m_owner->client.get(
        QStringLiteral("/items/DiningTables"),
        {DirectusClient::filterParam({{"name", {{"_eq", name}}}}),
         {QStringLiteral("fields"), QStringLiteral("local_id,unique_key,is_deleted")},
         {QStringLiteral("sort"), QStringLiteral("date_created")}})["data"];
    // The name is lower-cased in the key, so "Meja 1a2b3c4d" is held as the branch id, a colon and
    // "meja 1a2b3c4d".
    const QString key = m_branch + QLatin1Char(':') + name.toLower();
    // The removed row trades its name key for one made from its own id. That frees the name for
    // the second table while the first row stays as a deleted record.
    EXPECT_EQ(rows, Json::array({Json{{"local_id", first.table.id},
                                      {"unique_key", "deleted:" + first.table.id},
                                      {"is_deleted", true}},
                                 Json{{"local_id", second.table.id},
                                      {"unique_key", key},
                                      {"is_deleted", false}}}));
}

// The stages hang together: the submitted order is found in the inbox, approved and seen on the
// board, and the same token then places the order to reject before it is rotated. Reordering them
// changes what the later checks mean.
TEST_F(SelfOrderPeerTest, ACustomerOrderIsHeardListedAndReviewed)
{
    const QString product = created("Products", {{"name", "Kopi"}, {"type", "Single"}});
    const QString item =
        created("Items", {{"product", product}, {"name", "Susu"}, {"price", 18000}});
    const QString tableName = QStringLiteral("Meja QR ") + IdGen::v4().left(8);
    const QString table = created("DiningTables", {{"branch", m_branch}, {"name", tableName}});
    const QString token = tableToken(table, "issue");

    std::vector<std::optional<QString>> events;
    // Copied once as text, so each connection attempt gets this same token, or an empty one if the
    // device has none.
    const QString access = m_owner->tokens.accessToken().value_or(QString());
    // The client does not report the subscription's first answer; the socket is watched for it,
    // so the order is placed only once the server would tell of it.
    bool subscribed = false;
    // Wraps the default channel to listen in on the socket. With Launch::Sync the continuation
    // runs as part of completing the connection, so the handler is attached before the client
    // receives the socket and the first answer is not missed.
    const auto watchedChannel = [&subscribed](const QUrl &url) {
        return DirectusRealtime::defaultConnectChannel(url).then(
            QtFuture::Launch::Sync, [&subscribed](std::shared_ptr<QWebSocket> socket) {
                QObject::connect(
                    socket.get(), &QWebSocket::textMessageReceived, socket.get(),
                    [&subscribed](const QString &text) {
                        const Json message = Json::parse(text.toStdString(), nullptr, false);
                        // The object check comes first because value() throws on anything that is
                        // not an object, including the discarded value a failed parse gives.
                        if (message.is_object() && message.value("event", std::string()) == "init"
                            && message.value("uid", std::string()) == "Orders")
                            subscribed = true;
                    });
                return socket;
            });
    };
    // Other tests may hold the owner's sockets for a moment: retried soon, not on the growing
    // delays.
    DirectusRealtime realtime(
        m_url, m_tenant, {QStringLiteral("Orders")},
        [access](const QString &) {
            return QtFuture::makeReadyFuture(std::optional<QString>(access));
        },
        watchedChannel, [](int) { return std::chrono::milliseconds(250); });
    realtime.connect([&events](const std::optional<QString> &uid) { events.push_back(uid); });
    // qWaitFor keeps the event loop running, which the socket needs to deliver its messages; a
    // plain blocking wait would hold them back until it timed out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return subscribed; }, WaitMs));

    const auto [status, placed] = submit(token, Json::array({Json{{"item", item}, {"qty", 2}}}));
    ASSERT_EQ(status, 200) << placed.dump();
    const QString order = placed["data"]["order_id"].get<QString>();
    // The list is searched and not compared whole, as other events may arrive as well. This proves
    // that an Orders event came; that it is the right order is left to the inbox check.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::find(events.begin(), events.end(), QStringLiteral("Orders"))
                   != events.end();
        },
        WaitMs));

    const std::unique_ptr<SelfOrderRepository> selfOrders = this->selfOrders(*m_owner, m_tenant);
    const QList<SelfOrderInboxItem> inbox = selfOrders->inbox(m_branch);
    // Other orders may sit in the same branch's inbox, so this one is found by the id that submit
    // returned.
    const auto listed = std::find_if(inbox.begin(), inbox.end(),
                                     [&](const SelfOrderInboxItem &i) { return i.id == order; });
    ASSERT_NE(listed, inbox.end());
    EXPECT_TRUE(listed->isIncoming());
    EXPECT_EQ(listed->tableName, tableName);
    EXPECT_EQ(listed->customerName, "Sari");
    // The guest sent only the item and a quantity, so the price comes from the server's item: 2 x
    // 18000 = 36000.
    EXPECT_EQ(listed->total, 36000);
    EXPECT_EQ(listed->lines,
              (QList<SelfOrderLine>{{item, "Kopi · Susu", 2, 18000, 36000, std::nullopt}}));
    // The item tracks stock and the branch has none of it.
    EXPECT_EQ(selfOrders->conflicts(*listed, m_branch),
              QList<SelfOrderConflict>{SelfOrderConflict{
                  QStringLiteral("Stok Kopi · Susu tersisa 0, pesanan meminta 2.")}});

    // Another tenant cannot decide it.
    const std::unique_ptr<PeerDevice> stranger = signedIn("other", "owner");
    // The stranger is scoped to its own tenant but uses the right branch and order id, so the
    // tenant is what differs. An approval that went through would reach ADD_FAILURE, which records
    // the failure without throwing into the catch below.
    try {
        (void)this->selfOrders(*stranger, tenant("other")["subscription"].get<QString>())
            ->approve(order);
        ADD_FAILURE() << "another tenant approved the order";
    } catch (const AppException &error) {
        EXPECT_EQ(error.userText(), "Pesanan tidak ditemukan.");
    }

    EXPECT_EQ(selfOrders->approve(order)["applied"], true);
    // The stranger's repository bumps the same counter, so 1 also shows that its refused attempt
    // did not call back.
    EXPECT_EQ(m_orderBumps.load(), 1);
    // The read API is a temporary that ends with this statement, so the board has to be a finished
    // list by then.
    const QList<DiningTableBoardEntry> board = DiningTableBoardRepository::cloud(
        *std::make_shared<CloudReadApi>(m_owner->client,
                                        CloudReadApi::Scope{m_tenant, m_branch, false}),
        m_branch);
    const auto held = std::find_if(board.begin(), board.end(), [&](const DiningTableBoardEntry &e) {
        return e.table.id == table;
    });
    ASSERT_NE(held, board.end());
    EXPECT_EQ(held->orderId, std::optional<QString>(order));
    // Approving twice is no error: the second call answers that nothing was applied.
    EXPECT_EQ(selfOrders->approve(order)["applied"], false);

    // A second order of the table is rejected with a reason the inbox shows.
    const QString next = submit(token, Json::array({Json{{"item", item}, {"qty", 1}}}))
                             .second["data"]["order_id"]
                             .get<QString>();
    // The token that placed the first order also placed this one, though the table is already
    // held: a link serves repeated orders until it is rotated.
    EXPECT_EQ(selfOrders->reject(next, QStringLiteral("Meja penuh"))["applied"], true);
    const QList<SelfOrderInboxItem> after = selfOrders->inbox(m_branch);
    const auto rejected = std::find_if(after.begin(), after.end(),
                                       [&](const SelfOrderInboxItem &i) { return i.id == next; });
    ASSERT_NE(rejected, after.end());
    EXPECT_EQ(rejected->status, "Void");
    EXPECT_EQ(rejected->rejectionReason, std::optional<QString>("Meja penuh"));

    // A rotated token's old link can no longer order.
    const QString rotated = tableToken(table, "rotate");
    EXPECT_EQ(submit(token, Json::array({Json{{"item", item}, {"qty", 1}}})).first, 403);
    // The same lines pass with the new token, so the 403 above is due to the old token and not to
    // the order.
    EXPECT_EQ(submit(rotated, Json::array({Json{{"item", item}, {"qty", 1}}})).first, 200);
    // Ends the connection while events and subscribed, which its callbacks refer to, still exist.
    realtime.dispose();
}

// As a held order the till made itself: paid after "Lanjutkan ke POS" with one more item, the
// approved order is the sale, under its own number and key, its table free and its payment
// naming it.
TEST_F(SelfOrderPeerTest, AnApprovedOrderResumedAndPaidIsCompletedAsItself)
{
    for (const char *role : {"owner", "kasir"}) {
        SCOPED_TRACE(role);
        // Both passes write to the same branch, so each needs its own names.
        const QString tag = IdGen::v4().left(8);
        // The menu and the table as the owner's till made them, each under its key.
        const QString product = created(
            "Products", {{"name", "Nasi " + tag}, {"type", "Single"}, {"local_id", IdGen::v4()}});
        // Without stock tracking the empty branch stock cannot stand in the way of the order or
        // the sale.
        const QString item = created("Items", {{"product", product},
                                               {"name", "Goreng"},
                                               {"price", 18000},
                                               {"stock_enabled", false},
                                               {"local_id", IdGen::v4()}});
        const QString table =
            created("DiningTables",
                    {{"branch", m_branch}, {"name", "Meja 01 " + tag}, {"local_id", IdGen::v4()}});
        const QString order =
            submit(tableToken(table, "issue"), Json::array({Json{{"item", item}, {"qty", 2}}}))
                .second["data"]["order_id"]
                .get<QString>();
        ASSERT_EQ(selfOrders(*m_owner, m_tenant)->approve(order)["applied"], true);
        // Filtering by table and not by order id means that a second order made by the till for
        // this table would be returned too. The size check after the payment depends on that.
        const auto cloudOrder = [&] {
            return m_owner->client.get(
                QStringLiteral("/items/Orders"),
                {DirectusClient::filterParam({{"dining_table", {{"_eq", table}}}}),
                 {QStringLiteral("fields"),
                  QStringLiteral("id,number,status,total,dining_table_claim_key")}})["data"];
        };
        // Read before the till touches the order, so the later comparisons show that payment kept
        // the number.
        const QString number = cloudOrder()[0]["number"].get<QString>();

        // The till's own catalogue: the drink added at the till, and the cash account.
        SellingTill till(signedIn("demo", role), m_tenant, user("demo", role)["id"].get<QString>(),
                         m_branch, QByteArray(role) != "kasir");
        // The ids are made here first and then sent as local_id, so the till's rows and the
        // cloud's rows stand for the same goods and account.
        const QString teh = IdGen::v4(), tehProduct = IdGen::v4(), cash = IdGen::v4();
        // Plain SQL goes past the recorder, so these rows are not queued for sync. Their cloud
        // counterparts are created by hand below.
        till.mainDb.connection().execute(
            QStringLiteral("INSERT INTO products (id, name) VALUES (?, 'Es Teh')"), {tehProduct});
        till.mainDb.connection().execute(
            QStringLiteral("INSERT INTO items (id, product, price, stock_enabled, item_role) "
                           "VALUES (?, ?, 5000, 0, 'sellable')"),
            {teh, tehProduct});
        till.mainDb.connection().execute(
            QStringLiteral("INSERT INTO accounts (id, type, name) VALUES (?, 'cash', 'Kas')"),
            {cash});
        const QString tehCloud =
            created("Products", {{"name", "Es Teh"}, {"local_id", tehProduct}});
        (void)created("Items", {{"product", tehCloud}, {"price", 5000}, {"local_id", teh}});
        (void)created("Accounts",
                      {{"name", "Kas " + tag}, {"branch", m_branch}, {"local_id", cash}});

        // "Lanjutkan ke POS": the order is copied here and carried in the cart as resumed.
        till.service.mirrorSavedOrder(order).waitForFinished();
        const QString local = till.store.localIdFor(QStringLiteral("Orders"), order).value();
        CartState cart = till.repository.cartFromOrder(local);
        ASSERT_EQ(cart.lines.size(), 1);
        EXPECT_EQ(cart.resumedOrderNumber, number);
        cart.lines << CartLine{.itemId = teh,
                               .productId = tehProduct,
                               .name = QStringLiteral("Es Teh"),
                               .price = 5000,
                               .qty = 1,
                               .stockEnabled = false};
        // The sale returns the id of the copied order, so it was paid in place. Its total is 2 x
        // 18000 + 5000 = 41000, and that sum, not the 50000 passed here, is expected in the order
        // and in the payment.
        EXPECT_EQ(till.repository.completeSale(cart, 50000, std::nullopt, cash), local);

        // The query has no condition, so a second local order would add a row and fail the
        // comparison.
        EXPECT_EQ(till.rows("SELECT id, number, status FROM orders"),
                  QStringList{local + " " + number + " Completed"});
        const Json stored = cloudOrder();
        ASSERT_EQ(stored.size(), 1U) << stored.dump();
        // An empty claim key is what frees the table for its next order.
        EXPECT_EQ(stored[0], Json({{"id", order},
                                   {"number", number},
                                   {"status", "Completed"},
                                   {"total", 41000},
                                   {"dining_table_claim_key", nullptr}}));
        EXPECT_EQ(till.store.cloudIdFor(QStringLiteral("Orders"), local), order);
        // The guest's line gave way to the sale's, as a held order's lines do.
        const Json storedLines = m_owner->client.get(
            QStringLiteral("/items/OrderItems"),
            {DirectusClient::filterParam({{"orders", {{"_eq", order}}}}),
             {QStringLiteral("fields"), QStringLiteral("qty,is_deleted")}})["data"];
        QStringList lines;
        for (const Json &line : storedLines) {
            lines << QStringLiteral("%1 %2")
                         .arg(line["qty"].get<int>())
                         .arg(line["is_deleted"].get<bool>() ? "deleted" : "live");
        }
        // The request asks for no order, so the texts are sorted before comparing. "1 live" is the
        // added Es Teh, "2 deleted" the guest's line and "2 live" the line that replaced it.
        lines.sort();
        EXPECT_EQ(lines, QStringList({"1 live", "2 deleted", "2 live"}));
        // Payments are found by the cloud id of the order, and comparing the whole array also
        // rules out a second payment.
        const Json paid = m_owner->client.get(
            QStringLiteral("/items/AccountStatements"),
            {DirectusClient::filterParam({{"entity_id", {{"_eq", order}}}}),
             {QStringLiteral("fields"), QStringLiteral("amount,description")}})["data"];
        EXPECT_EQ(paid,
                  Json::array({Json{{"amount", 41000}, {"description", "Penjualan " + number}}}));
        EXPECT_EQ(till.store.pendingCount(), 0);
        EXPECT_TRUE(till.notices.isEmpty()) << till.notices.join('\n').toStdString();
    }
}

// A guest orders goods whose cost is known (Coca Cola at 14,000, Teh Pucuk at the branch's own
// 3,500); the order is approved, resumed and paid by a till of each role, on a tenant of its
// own. Every line of the sale carries what its goods cost, however it came to be (the guest's,
// a line added at the till), and the day's gross profit counts them.
TEST_F(SelfOrderPeerTest, APaidGuestOrderCarriesWhatItsGoodsCost)
{
    // The gross profit checked below is a sum over the branch's day, so sales from other tests
    // would shift it if the tenant were shared.
    const std::unique_ptr<PeerDevice> owner = signedIn("tables", "owner");
    const QString tenantId = tenant("tables")["subscription"].get<QString>();
    const QString branch = tenant("tables")["branch"].get<QString>();
    // Writes as this tenant's owner, where created() would write as demo's. The row is taken by
    // value so that the key can be added to a copy.
    const auto create = [&owner](const char *collection, Json row) {
        row["local_id"] = IdGen::v4();
        return owner->client.post(QStringLiteral("/items/") + collection, row)["data"]["id"]
            .get<QString>();
    };
    const QString tag = IdGen::v4().left(8);
    const QString colaProduct = create("Products", {{"name", "Coca Cola " + tag}});
    const QString cola = create(
        "Items",
        {{"product", colaProduct}, {"price", 20000}, {"cost", 14000}, {"stock_enabled", false}});
    const QString tehProduct = create("Products", {{"name", "Teh Pucuk " + tag}});
    // The item's cost of 3000 differs from the branch's 3500, so a line costed at 3000 would give
    // away that the branch's row was passed over.
    const QString teh = create(
        "Items",
        {{"product", tehProduct}, {"price", 5000}, {"cost", 3000}, {"stock_enabled", false}});
    (void)create("BranchItemPrice",
                 {{"branch", branch}, {"item", teh}, {"price", nullptr}, {"cost", 3500}});

    CloudReadApi reports(owner->client, CloudReadApi::Scope{tenantId, std::nullopt, false});
    // Each call builds the repository and loads again, so the figure includes sales made since the
    // last call.
    const auto grossProfitToday = [&] {
        return DashboardCloudRepository(reports, branch)
            .load(ReportRange::Week)
            .todaySummary.grossProfit();
    };
    for (const char *role : {"owner", "kasir"}) {
        SCOPED_TRACE(role);
        const QString table =
            create("DiningTables", {{"branch", branch}, {"name", "Meja " + tag + role}});
        // The fixture's tableToken() uses the demo owner's access, so the link is fetched here
        // with this tenant's owner.
        const QString token =
            QUrlQuery(QUrl(SelfOrderServiceClient(
                               m_url, [&owner] { return owner->tokens.accessToken(); }, {})
                               .post(QStringLiteral("/api/internal/table-token"),
                                     {{"table_id", table}, {"action", "issue"}}, kQrTexts)
                               .at("url")
                               .get<QString>()))
                .queryItemValue(QStringLiteral("token"));
        const auto [status, placed] = submit(token, Json::array({Json{{"item", cola}, {"qty", 2}},
                                                                 Json{{"item", teh}, {"qty", 1}}}));
        ASSERT_EQ(status, 200) << placed.dump();
        // 2 x 20000 + 5000. The branch row of Teh Pucuk has a null price, which leaves the item's
        // own 5000 in force.
        EXPECT_EQ(placed["data"]["total"], 45000);
        const QString order = placed["data"]["order_id"].get<QString>();

        SellingTill till(signedIn("tables", role), tenantId,
                         user("tables", role)["id"].get<QString>(), branch,
                         QByteArray(role) != "kasir");
        // The till's own user approves, so the second pass also shows that a kasir may do it.
        ASSERT_EQ(selfOrders(*till.device, tenantId)->approve(order)["applied"], true);
        // Taken before the payment. The second pass starts with the first sale already in the
        // day's figure, so only the difference can be checked.
        const qint64 before = grossProfitToday();

        // "Lanjutkan ke POS" on a till that holds the branch's prices, then one more Teh Pucuk
        // at the till, as its catalogue costs it.
        till.service
            .mirrorCollectionsAfterRead(
                {QStringLiteral("Items"), QStringLiteral("BranchItemPrice")})
            .waitForFinished();
        till.service.mirrorSavedOrder(order).waitForFinished();
        const QString local = till.store.localIdFor(QStringLiteral("Orders"), order).value();
        const QString tehHere = till.store.localIdFor(QStringLiteral("Items"), teh).value();
        // One id serves the till's account and the cloud's, so the payment can be matched to the
        // same account on both sides.
        const QString cash = IdGen::v4();
        till.mainDb.connection().execute(
            QStringLiteral("INSERT INTO accounts (id, type, name) VALUES (?, 'cash', 'Kas')"),
            {cash});
        (void)owner->client.post(
            QStringLiteral("/items/Accounts"),
            Json{{"name", "Kas " + tag + role}, {"branch", branch}, {"local_id", cash}});
        CartState cart = till.repository.cartFromOrder(local);
        ASSERT_EQ(cart.lines.size(), 2);
        cart.lines << CartLine{
            .itemId = tehHere,
            .productId = till.store.localIdFor(QStringLiteral("Products"), tehProduct).value(),
            .name = QStringLiteral("Teh Pucuk"),
            .price = 5000,
            .cost = QByteArray(role) != "kasir" ? 3500.0 : 0.0,
            .qty = 1,
            .stockEnabled = false};
        EXPECT_EQ(till.repository.completeSale(cart, 50000, std::nullopt, cash), local);
        EXPECT_EQ(till.store.pendingCount(), 0);
        EXPECT_TRUE(till.notices.isEmpty()) << till.notices.join('\n').toStdString();

        // The guest's lines that the sale replaced stay on the server as deleted and would
        // otherwise be listed twice.
        const Json lines = owner->client.get(
            QStringLiteral("/items/OrderItems"),
            {DirectusClient::filterParam(
                 {{"_and", Json::array({Json{{"orders", {{"_eq", order}}}},
                                        Json{{"is_deleted", {{"_neq", true}}}}})}}),
             {QStringLiteral("fields"), QStringLiteral("item,qty,cost,total_cost")}})["data"];
        QStringList costed;
        for (const Json &line : lines) {
            // PostgreSQL answers a big integer as text.
            costed << QStringLiteral("%1 x%2 cost %3 total %4")
                          .arg(line["item"] == cola.toStdString() ? QStringLiteral("cola")
                                                                  : QStringLiteral("teh"))
                          .arg(SyncMappers::moneyToInt(line["qty"]))
                          .arg(SyncMappers::moneyToInt(line["cost"]))
                          .arg(SyncMappers::moneyToInt(line["total_cost"]));
        }
        costed.sort();
        // Cola is 2 x 14000 = 28000. The two equal teh rows are the guest's line and the till's,
        // which stay separate lines.
        EXPECT_EQ(costed,
                  (QStringList{"cola x2 cost 14000 total 28000", "teh x1 cost 3500 total 3500",
                               "teh x1 cost 3500 total 3500"}));
        // Sold for 50,000, the goods cost 35,000.
        EXPECT_EQ(grossProfitToday() - before, 15000);
    }
}

TEST_F(SelfOrderPeerTest, ATableQrIsIssuedRotatedAndDisabled)
{
    const QString product = created("Products", {{"name", "Teh"}, {"type", "Single"}});
    const QString item =
        created("Items", {{"product", product}, {"name", "Tawar"}, {"price", 5000}});
    const QString table =
        created("DiningTables",
                {{"branch", m_branch}, {"name", QStringLiteral("Meja ") + IdGen::v4().left(8)}});
    SelfOrderQrRepository qr(std::make_shared<CloudReadApi>(
                                 m_owner->client, CloudReadApi::Scope{m_tenant, m_branch, false}),
                             service(*m_owner));
    // A table the server knows but that has no link yet answers as not enabled, without an
    // exception.
    EXPECT_FALSE(qr.status(table).enabled);

    const IssuedSelfOrderQr first = qr.issue(table);
    const QString firstToken = QUrlQuery(QUrl(first.url)).queryItemValue(QStringLiteral("token"));
    // An empty token must stop the test, as a refusal of it further down would say nothing about
    // rotation.
    ASSERT_FALSE(firstToken.isEmpty());
    const SelfOrderTableQrStatus issued = qr.status(table);
    EXPECT_TRUE(issued.enabled);
    ASSERT_TRUE(issued.tokenHint);
    // The status gives only the end of the token, enough to recognise a link but not to rebuild
    // it.
    EXPECT_TRUE(firstToken.endsWith(*issued.tokenHint));
    ASSERT_TRUE(issued.rotatedAt);
    // The time is set by the server, whose clock may run ahead of or behind this machine's, so a
    // difference under five minutes either way passes.
    EXPECT_LT(qAbs(issued.rotatedAt->secsTo(QDateTime::currentDateTime())), 300);

    const IssuedSelfOrderQr second = qr.rotate(table);
    EXPECT_NE(second.url, first.url);
    // The same lines go with each submit below, so the token's state alone decides between 200 and
    // 403.
    const Json lines = Json::array({Json{{"item", item}, {"qty", 1}}});
    EXPECT_EQ(submit(firstToken, lines).first, 403);
    const QString secondToken = QUrlQuery(QUrl(second.url)).queryItemValue(QStringLiteral("token"));
    EXPECT_EQ(submit(secondToken, lines).first, 200);

    qr.disable(table);
    EXPECT_FALSE(qr.status(table).enabled);
    // This token was accepted just before, so the refusal comes from disabling the table.
    EXPECT_EQ(submit(secondToken, lines).first, 403);
    // The id was made here and not sent to the server. Unlike a table without a link, an unknown
    // table raises an exception, and a returned status counts as a failure.
    try {
        (void)qr.status(IdGen::v4());
        ADD_FAILURE() << "a table only on the device has a cloud status";
    } catch (const SelfOrderQrException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Meja tidak ditemukan di cloud."));
    }
}

} // namespace

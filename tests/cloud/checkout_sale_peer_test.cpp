// A sale committed by the checkout repository in pro, against the real local server: it goes
// through the checkout endpoint and the local order takes the server's number. Skipped unless
// ./scripts/test started the server.

#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "foundation/utils/id_gen.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/sync_recorder.h"
#include "data/local/attachment_storage.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"
#include "application/checkout/data/checkout_repository.h"
#include "domain/sale/cart_state.h"
#include "application/transactions/data/transaction_repository.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// 10:00 on 15 January 2025 in Jakarta.
constexpr qint64 SaleTime = 1736910000;

// A café whose catalogue and cash account reached the cloud before the sale, under the ids the
// device gave them: "Kopi Susu" tracked, "Croissant" made on sale from "Tepung" and "Mentega".
class CheckoutSalePeerTest : public CloudPeerTest
{
protected:
    // Fills two databases with one catalogue: the local one by SQL, the cloud by the owner's
    // requests, joined through local_id. Any later lookup by local_id rests on both halves using
    // the same m_ids.
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be checked
        // again here; otherwise the sign-in below would run with no server behind it.
        if (IsSkipped())
            return;
        m_owner = signedIn("demo", "owner");
        m_branch = tenant("demo")["branch"].get<QString>();

        exec("INSERT INTO products (id, name) VALUES (?, 'Kopi Susu'), (?, 'Croissant'),"
             " (?, 'Tepung'), (?, 'Mentega')",
             {m_ids.pKopi, m_ids.pCroissant, m_ids.pTepung, m_ids.pMentega});
        // Fractional costs make rounding visible. A croissant takes 2 Tepung and 1 Mentega, so its
        // recipe cost is 2 * 1250.4 + 999.5 = 3500.3, which the tests read back as 3500 in place
        // of the 3000 stored here.
        exec("INSERT INTO items (id, product, cost, price, stock_enabled, item_role) VALUES"
             " (?, ?, 7250.6, 18000, 1, 'sellable'), (?, ?, 3000, 15000, 0, 'sellable'),"
             " (?, ?, 1250.4, NULL, 1, 'raw_material'), (?, ?, 999.5, NULL, 1, 'raw_material')",
             {m_ids.kopi, m_ids.pKopi, m_ids.croissant, m_ids.pCroissant, m_ids.tepung,
              m_ids.pTepung, m_ids.mentega, m_ids.pMentega});
        // With auto_update_cost set, making the croissant during a sale also rewrites the item's
        // cost. That is the one change in a sale that depends on the role selling, so the cashier
        // tests hang on it.
        exec("INSERT INTO production_recipes (id, item, mode, auto_update_cost)"
             " VALUES (?, ?, 'on_sale', 1)",
             {m_ids.recipe, m_ids.croissant});
        exec("INSERT INTO production_recipe_items (id, recipe, material_item, qty)"
             " VALUES (?, ?, ?, 2), (?, ?, ?, 1)",
             {IdGen::v4(), m_ids.recipe, m_ids.tepung, IdGen::v4(), m_ids.recipe, m_ids.mentega});
        // Opening stock for the three tracked items. The croissant gets none because its stock is
        // disabled; selling it draws on its materials instead. These rows stay local, so the
        // cloud's stock rows come from sales and voids.
        for (const QString &item : {m_ids.kopi, m_ids.tepung, m_ids.mentega}) {
            exec("INSERT INTO stocks (item, type, qty, stock, created_at) VALUES (?, 'In', 50, 50,"
                 " 1)",
                 {item});
        }
        exec("INSERT INTO accounts (id, type, name) VALUES (?, 'cash', 'Kas')", {m_ids.cash});
        // Ties the 'cash' method to the Kas account, the account that receives what the sales
        // below take under that method name.
        exec("INSERT INTO setting_payment_methods (name, label, type, status, receipt_account)"
             " VALUES ('cash', 'Tunai', 'cash', 'Active', ?)",
             {m_ids.cash});

        const struct
        {
            QString product;
            QString item;
            const char *name;
        } catalogue[] = {{m_ids.pKopi, m_ids.kopi, "Kopi Susu"},
                         {m_ids.pCroissant, m_ids.croissant, "Croissant"},
                         {m_ids.pTepung, m_ids.tepung, "Tepung"},
                         {m_ids.pMentega, m_ids.mentega, "Mentega"}};
        for (const auto &entry : catalogue) {
            // The product goes first because the cloud item refers to it by the id the server
            // returns here, not by the local one.
            const QString product =
                created("Products", {{"name", entry.name}, {"local_id", entry.product}});
            // No cost is sent, so the item's cost is null in the cloud. A cost read there later
            // can therefore only have come from a sale or a void made by the test.
            created("Items",
                    {{"product", product}, {"name", entry.name}, {"local_id", entry.item}});
        }
        // The account must exist in the cloud under its local id, since the statement written by a
        // sale points at it.
        created("Accounts", {{"name", "Kas"}, {"branch", m_branch}, {"local_id", m_ids.cash}});
        // A sale of that day already in the cloud: the server's number for ours is not ours.
        created("Orders", {{"number", "SO-250115040"},
                           {"status", "Completed"},
                           {"subtotal", 0},
                           {"total", 0},
                           {"branch", m_branch},
                           {"created_at", "2025-01-15T02:00:00.000Z"}});
    }

    // Runs one statement on the local database, past the DAOs and the recorder, so nothing done
    // through it lands in the outbox.
    void exec(const char *sql, const SqlArgs &args = {})
    {
        m_mainDb.connection().execute(QString::fromUtf8(sql), args);
    }

    // Creates a record as the owner and returns the id the server gave it. It needs m_owner to be
    // set, which is not the case while sell("owner") is running.
    QString created(const char *collection, const Json &payload) const
    {
        return m_owner->client.post(QStringLiteral("/items/") + collection, payload)["data"]["id"]
            .get<QString>();
    }

    // Answers the array of matching rows, not a single row: empty when the record never arrived,
    // longer than one when it was written twice. Callers that care check its size before reading
    // [0].
    [[nodiscard]] Json byLocalId(const char *collection, const QString &localId,
                                 const char *fields) const
    {
        return m_owner->client.get(
            QStringLiteral("/items/") + collection,
            {DirectusClient::filterParam({{"local_id", {{"_eq", localId}}}}),
             {QStringLiteral("fields"), QString::fromLatin1(fields)}})["data"];
    }

    // Two Kopi Susu and three Croissants.
    [[nodiscard]] CartState kopiAndCroissants() const
    {
        // The lines repeat the prices and costs stored in SetUp. The total is 2 * 18000 + 3 *
        // 15000 = 81000, so the 100000 handed over in the sales below leaves 19000 in change.
        CartState cart;
        cart.lines = {CartLine{.itemId = m_ids.kopi,
                               .productId = m_ids.pKopi,
                               .name = QStringLiteral("Kopi Susu"),
                               .price = 18000,
                               .cost = 7250.6,
                               .qty = 2,
                               .stockEnabled = true},
                      CartLine{.itemId = m_ids.croissant,
                               .productId = m_ids.pCroissant,
                               .name = QStringLiteral("Croissant"),
                               .price = 15000,
                               .cost = 3000,
                               .qty = 3,
                               .stockEnabled = false}};
        return cart;
    }

    // Sells two Kopi Susu and three Croissants for cash as the given staff role.
    QString sell(const char *role)
    {
        // The owner's existing session is borrowed, leaving m_owner empty until the sale is done;
        // another role signs in on a device of its own. The device is declared before the service
        // so that it outlives the service's use of its client.
        std::unique_ptr<PeerDevice> device =
            QByteArray(role) == "owner" ? std::move(m_owner) : signedIn("demo", role);
        SyncService service(
            m_store, device->client, m_mainDb,
            syncSourceList(device->client, m_prices, AttachmentStorage(QString()), {}),
            {tenant("demo")["subscription"].get<QString>(),
             user("demo", role)["id"].get<QString>()});
        // The recorder is given a live service here, so the sale goes to the server at once.
        // sellOffline passes nullptr and a false last flag, and its writes end up in the outbox.
        auto recorder = std::make_shared<SyncRecorder>(m_store, m_branch, SyncRecorder::Signals{},
                                                       &service, true, true);
        // Cost visibility follows the role: only "kasir" is denied it. Sync notices are gathered
        // in m_notices, and expectInTheCloud requires that list to be empty, so a sale that fell
        // back to waiting fails with the notice text shown.
        CheckoutRepository repository(
            {.orders = m_orders,
             .stock = m_stock,
             .production = m_production,
             .recorder = recorder,
             .isPro = true,
             .canSeeCost = QByteArray(role) != "kasir",
             .productionMirror = [] { return true; },
             .onSyncPending = [this](const QString &, const QString &text) { m_notices << text; }});
        const QString orderId =
            repository.completeSale(kopiAndCroissants(), 100000, QStringLiteral("cash"));
        // Empty only when the owner made the sale, so a cashier's device is never kept as m_owner
        // and the checks keep reading with the owner's rights. Moving the pointer leaves the
        // device in place, so the references the service holds stay valid.
        if (!m_owner)
            m_owner = std::move(device);
        return orderId;
    }

    // Voids the sale in cloud-direct mode as the given role; the records go straight out.
    VoidResult voidSale(const char *role, const QString &orderId)
    {
        // Signs in anew even for the owner, unlike sell, so m_owner stays usable throughout and
        // this device is dropped when the void is done.
        std::unique_ptr<PeerDevice> device = signedIn("demo", role);
        SyncService service(
            m_store, device->client, m_mainDb,
            syncSourceList(device->client, m_prices, AttachmentStorage(QString()), {}),
            {tenant("demo")["subscription"].get<QString>(),
             user("demo", role)["id"].get<QString>()});
        auto recorder = std::make_shared<SyncRecorder>(m_store, m_branch, SyncRecorder::Signals{},
                                                       &service, true, true);
        // The void runs through the transactions repository but on the same DAOs and sync store as
        // the sale, so it finds the local order along with the cloud ids already paired with it.
        TransactionRepository repository({.online = true,
                                          .queries = m_queries,
                                          .orders = m_orders,
                                          .stock = m_stock,
                                          .statements = m_statements,
                                          .production = m_production,
                                          .recorder = recorder,
                                          .canWriteCosts = QByteArray(role) != "kasir"});
        return repository.voidTransaction(orderId);
    }

    // The void as the cloud holds it: the order, its refund and its returned stock.
    void expectVoidInTheCloud(const QString &orderId)
    {
        // Read after the sale took the server's number, since the refund and the returned stock
        // are looked up in the cloud by a text ending in that number.
        const QString number = m_orders.getOrder(orderId)->number;
        const Json order = byLocalId("Orders", orderId, "id,status");
        // A failed ASSERT leaves this helper only, and the calling test carries on. It is here to
        // keep order[0] from being read on an empty answer.
        ASSERT_EQ(order.size(), 1U);
        EXPECT_EQ(order[0]["status"], "Void");
        const Json refund = m_owner->client.get(
            QStringLiteral("/items/AccountStatements"),
            {DirectusClient::filterParam({{"description", {{"_eq", "Pembatalan " + number}}}}),
             {QStringLiteral("fields"), QStringLiteral("number,amount,type,entity_id")}})["data"];
        ASSERT_EQ(refund.size(), 1U);
        EXPECT_TRUE(refund[0]["number"].get<QString>().startsWith("VOID/250115/"));
        // The refund is the full total with its sign turned, -81000. The cash handed over and the
        // change play no part in it.
        EXPECT_EQ(refund[0]["amount"], -(2 * 18000 + 3 * 15000));
        EXPECT_EQ(refund[0]["entity_id"], order[0]["id"]);
        const Json returned = m_owner->client.get(
            QStringLiteral("/items/Stocks"),
            {DirectusClient::filterParam({{"note", {{"_eq", "Pembatalan " + number}}}}),
             {QStringLiteral("fields"), QStringLiteral("type,qty")}})["data"];
        ASSERT_EQ(returned.size(), 3U); // the coffee and the two materials of the croissants
        for (const Json &row : returned)
            EXPECT_EQ(row["type"], "In");
        // Nothing may be left waiting: a void in this mode has to reach the server directly and
        // not through a later push.
        EXPECT_EQ(m_store.pendingCount(), 0);
    }

    // The sale as the cloud holds it, read back by the owner.
    void expectInTheCloud(const QString &orderId)
    {
        const QString number = m_orders.getOrder(orderId)->number;
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^SO-250115[0-9]{3,}$")).match(number).hasMatch())
            << number.toStdString();
        // SetUp put SO-250115040 in the cloud for the same day. A till counting its own sales
        // would start at 001, so that number here would mean the local order never took the
        // server's.
        EXPECT_NE(number, QStringLiteral("SO-250115001"));
        const Json order = byLocalId("Orders", orderId, "id,number,branch,total,status");
        ASSERT_EQ(order.size(), 1U);
        EXPECT_EQ(order[0]["number"], Json(number));
        EXPECT_EQ(order[0]["branch"], Json(m_branch));
        EXPECT_EQ(order[0]["status"], "Completed");
        // The local order must be paired with its cloud row, as a later void or update finds the
        // row through this pairing.
        EXPECT_EQ(m_store.cloudIdFor(QStringLiteral("Orders"), orderId),
                  order[0]["id"].get<QString>());
        EXPECT_EQ(m_store.pendingCount(), 0);
        EXPECT_TRUE(m_notices.isEmpty()) << m_notices.join(QLatin1Char('\n')).toStdString();

        // The side rows carry the server's number, here and there.
        const QString sold = QStringLiteral("Penjualan ") + number;
        const QList<Stock> moved = m_stock.movementsByNote(sold);
        // One movement for the coffee and one for each of the two materials. The croissant itself
        // moves no stock.
        ASSERT_EQ(moved.size(), 3);
        for (const Stock &row : moved) {
            // The checkout endpoint stores stock rows under a key built from the order id and the
            // local row id: order A with row 7 becomes "checkout:A:stock:7". Looking for the bare
            // row id would find nothing here.
            const Json cloud =
                byLocalId("Stocks", QStringLiteral("checkout:%1:stock:%2").arg(orderId).arg(row.id),
                          "qty,note,orders");
            ASSERT_EQ(cloud.size(), 1U);
            EXPECT_EQ(cloud[0]["qty"], row.qty);
            EXPECT_EQ(cloud[0]["note"], Json(sold));
            EXPECT_EQ(cloud[0]["orders"], order[0]["id"]);
        }
        const QList<Production> runs = m_orders.productionsOfOrder(orderId);
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs[0].note, sold);
        EXPECT_EQ(byLocalId("Productions", runs[0].id, "note")[0]["note"], Json(sold));
        // Reads the whole table without a filter, so this also proves that the sale wrote one
        // statement and no more. It would fail if the test had made another sale before it.
        EXPECT_EQ(rowTexts(m_mainDb.connection(),
                           QStringLiteral("SELECT description FROM account_statements")),
                  QStringList{sold});
    }

    // The same sale made while offline: its writes wait in the outbox.
    QString sellOffline(bool hold = false)
    {
        // With no service to send through and the last flag false, the recorder can only queue.
        // The orders keep local numbers until pushOutbox has run.
        auto recorder = std::make_shared<SyncRecorder>(m_store, m_branch, SyncRecorder::Signals{},
                                                       nullptr, true, false);
        CheckoutRepository repository({.orders = m_orders,
                                       .stock = m_stock,
                                       .production = m_production,
                                       .recorder = recorder,
                                       .isPro = true,
                                       .canSeeCost = true,
                                       .productionMirror = [] { return true; },
                                       .onSyncPending = {}});
        if (!hold)
            return repository.completeSale(kopiAndCroissants(), 100000, QStringLiteral("cash"));
        // Held first, then paid, both while offline.
        CartState cart = kopiAndCroissants();
        // The id of the held order travels in the cart so that the payment settles that order.
        // Without it the second call would be an unrelated new sale and the held one would stay
        // open.
        cart.resumedOrderId = repository.holdOrder(cart);
        return repository.completeSale(cart, 100000, QStringLiteral("cash"));
    }

    // RowByRow sends the queued writes singly; WholeSales sends a sale as one request to the
    // checkout endpoint. The tests hold both to the same result in the cloud.
    enum class Push { RowByRow, WholeSales };

    // One drain of the outbox as the owner back online; answers the requests it made. With
    // loseAnswerOf = n the n-th write reaches the server but its answer is lost on the way.
    QList<HttpRequest> pushOutbox(Push path, int loseAnswerOf = 0)
    {
        PeerDevice &device = *m_owner;
        SyncService service(
            m_store, device.client, m_mainDb,
            syncSourceList(device.client, m_prices, AttachmentStorage(QString()), {}),
            {tenant("demo")["subscription"].get<QString>(),
             user("demo", "owner")["id"].get<QString>()});
        // Only requests other than GET are counted, and the count starts at 1 on the first write,
        // so the default loseAnswerOf of 0 never matches and nothing is lost.
        int writes = 0;
        device.transport.setHandler([&](const HttpRequest &request) {
            // The request is performed before the exception is thrown. The server has then stored
            // the write while the till believes it failed, which is the case that could produce a
            // second row on the next push.
            HttpResponse response = device.curl.perform(request);
            if (request.method != "GET" && ++writes == loseAnswerOf)
                throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("putus"));
            return response;
        });
        // The transport keeps its requests across drains, so the starting length is noted to
        // answer only those of this one.
        const qsizetype before = device.transport.requests().size();
        // A push-now makes every waiting entry due first.
        m_store.resetAttempts();
        // Row by row is the drain as it was before sales went whole.
        if (path == Push::RowByRow)
            service.outboxPusher().setCheckoutWriter({});
        (void)service.outboxPusher().push();
        // The counting handler refers to locals of this function and must not outlive it. Its
        // replacement captures the device alone, which m_owner keeps alive.
        device.transport.setHandler(
            [&device](const HttpRequest &request) { return device.curl.perform(request); });
        return device.transport.requests().mid(before);
    }

    [[nodiscard]] Json cloudRows(const char *collection, const Json &filter) const
    {
        // A limit of -1 lifts the page size Directus applies by default, so surplus rows cannot
        // hide. The fields value * gives relations as plain ids, which cloudSale relies on when it
        // swaps ids for placeholders.
        Json rows = m_owner->client.get(QStringLiteral("/items/") + collection,
                                        {DirectusClient::filterParam(filter),
                                         {QStringLiteral("fields"), QStringLiteral("*")},
                                         {QStringLiteral("limit"), QStringLiteral("-1")}})["data"];
        return rows;
    }

    // Every row the cloud holds for one sale, stripped of what differs from sale to sale (ids,
    // keys, numbers, server stamps) and sorted, so that two sales made alike compare equal.
    // A stock row's running balance is compared with the local row's instead.
    [[nodiscard]] Json cloudSale(const QString &orderId)
    {
        const Json order = cloudRows("Orders", {{"local_id", {{"_eq", orderId}}}});
        // Nothing can be gathered without exactly one order, so the count found is returned in its
        // place; compared with a proper sale it differs and shows the number in the failure.
        if (order.size() != 1U)
            return {{"orders found", order.size()}};
        const Json orderCloudId = order[0]["id"];
        const QString number = m_orders.getOrder(orderId)->number;
        const Json productions = cloudRows("Productions", {{"orders", {{"_eq", orderCloudId}}}});
        Json productionIds = Json::array();
        for (const Json &row : productions)
            productionIds.push_back(row["id"]);
        const Json stocks = cloudRows("Stocks", {{"orders", {{"_eq", orderCloudId}}}});
        Json balances = Json::array();
        for (const Json &row : stocks) {
            const QString localId = row["local_id"].get<QString>();
            // Rows sent as a whole sale carry the prefixed key, rows sent singly may carry the
            // bare local id. Cutting the prefix, "checkout:A:stock:7" to "7", leads either form
            // back to the same local row.
            const QString prefix = QStringLiteral("checkout:%1:stock:").arg(orderId);
            const SqlValue local = m_mainDb.connection().scalar(
                QStringLiteral("SELECT stock FROM stocks WHERE id = ?"),
                {localId.startsWith(prefix) ? localId.mid(prefix.size()) : localId});
            const Json &cloud = row["stock"];
            // Directus may return a decimal as a string or as a number, so both are read. Anything
            // else, null included, becomes -1e18, a balance no local row here has, and counts as a
            // mismatch.
            const double cloudStock =
                cloud.is_string()   ? QString::fromStdString(cloud.get<std::string>()).toDouble()
                : cloud.is_number() ? cloud.get<double>()
                                    : -1e18;
            balances.push_back(!local.isNull() && local.toDouble() == cloudStock);
        }
        // Statements are found through their local ids, because locally entity_id holds the
        // order's local id while the cloud row holds the cloud one.
        Json statementIds = Json::array();
        for (const QString &id :
             rowTexts(m_mainDb.connection(),
                      QStringLiteral("SELECT id FROM account_statements WHERE entity_id = ?"),
                      {orderId}))
            statementIds.push_back(id);
        Json sale = {{"Orders", order},
                     {"OrderItems", cloudRows("OrderItems", {{"orders", {{"_eq", orderCloudId}}}})},
                     {"Productions", productions},
                     {"ProductionMaterials",
                      cloudRows("ProductionMaterials", {{"production", {{"_in", productionIds}}}})},
                     {"Stocks", stocks},
                     {"AccountStatements",
                      cloudRows("AccountStatements", {{"local_id", {{"_in", statementIds}}}})},
                     {"stock balances as here", balances}};
        const std::string numberText = number.toStdString();
        // previous_cost has to go because it depends on a sale's place in the day: the first run
        // finds the croissant at 3000, the next finds it at the 3500 the first one left. The
        // balances are plain booleans and pass through untouched.
        for (auto &[collection, rows] : sale.items()) {
            for (Json &row : rows) {
                if (!row.is_object())
                    continue;
                // The cost before a run follows the sales made before it, not the way it went.
                for (const char *key :
                     {"id", "local_id", "number", "stock", "previous_cost", "date_created",
                      "date_updated", "user_created", "user_updated"})
                    row.erase(key);
                // References are replaced, not erased, so a row pointing at the wrong order or
                // production still shows as a difference. A text ending in the number keeps its
                // beginning: "Penjualan SO-250115041" becomes "Penjualan <number>".
                for (auto &[key, value] : row.items()) {
                    if (value == orderCloudId)
                        value = "<order>";
                    else if (value == Json(orderId))
                        value = "<local order id>";
                    else if (std::find(productionIds.begin(), productionIds.end(), value)
                             != productionIds.end())
                        value = "<production>";
                    else if (value.is_string() && value.get<std::string>().ends_with(numberText))
                        value = value.get<std::string>().substr(0, value.get<std::string>().size()
                                                                       - numberText.size())
                                + "<number>";
                }
            }
            // The queries ask for no order. Sorting comes after the placeholders are in, since ids
            // still present in the text would decide the order and make equal sales look
            // different.
            std::sort(rows.begin(), rows.end(),
                      [](const Json &a, const Json &b) { return a.dump() < b.dump(); });
        }
        return sale;
    }

    // Fresh ids for each test, as every test gets a new fixture. They keep records from earlier
    // tests on the same server from matching a lookup by local_id.
    struct Ids
    {
        QString pKopi = IdGen::v4(), pCroissant = IdGen::v4(), pTepung = IdGen::v4(),
                pMentega = IdGen::v4();
        QString kopi = IdGen::v4(), croissant = IdGen::v4(), tepung = IdGen::v4(),
                mentega = IdGen::v4();
        QString recipe = IdGen::v4(), cash = IdGen::v4();
    } m_ids;
    std::unique_ptr<PeerDevice> m_owner;
    QString m_branch;
    // Fixed before the databases below are opened, so that all sales fall on 15 January 2025 and
    // their numbers start with SO-250115 whatever day the test runs.
    ScopedFixedClock m_clock{SaleTime};
    // Members are built in the order they are declared: each database has to come before the DAOs
    // and stores that refer to it.
    TestDatabase m_mainDb;
    OrderDao m_orders{m_mainDb};
    StockDao m_stock{m_mainDb};
    ProductionDao m_production{m_mainDb};
    OrderQueryDao m_queries{m_mainDb};
    StatementDao m_statements{m_mainDb};
    SyncDatabase m_syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore m_store{m_syncDb};
    BranchPriceStore m_prices{m_syncDb};
    QStringList m_notices;
};

TEST_F(CheckoutSalePeerTest, AnOwnersSaleReachesTheCloudWithItsCosts)
{
    const QString orderId = sell("owner");

    expectInTheCloud(orderId);
    const Json lines = byLocalId("Items", m_ids.croissant, "cost");
    ASSERT_EQ(lines.size(), 1U);
    // 2 * 1250.4 + 999.5 = 3500.3, rounded to 3500. The cloud item had no cost before, so the
    // value must have come with this sale.
    EXPECT_EQ(lines[0]["cost"], 3500);
}

TEST_F(CheckoutSalePeerTest, ACashiersSaleReachesTheCloudWithoutCosts)
{
    const QString orderId = sell("kasir");

    expectInTheCloud(orderId);
    // The server takes no cost from a cashier: the item kept its cost there, not here.
    EXPECT_EQ(byLocalId("Items", m_ids.croissant, "cost")[0]["cost"], nullptr);
    // The local recipe run recalculates the cost whoever sells, so the device holds 3500 while the
    // cloud still holds the null from SetUp.
    EXPECT_EQ(m_production.itemById(m_ids.croissant)->cost, 3500.0);
}

TEST_F(CheckoutSalePeerTest, AVoidedSaleReadsVoidInTheCloudWithItsRefundAndStock)
{
    const QString orderId = sell("owner");
    // The void must start from a sale that has fully arrived; with writes still waiting, the
    // checks after it could not tell which of the two had failed.
    ASSERT_EQ(m_store.pendingCount(), 0);

    EXPECT_EQ(voidSale("owner", orderId), (VoidResult{true, true}));
    expectVoidInTheCloud(orderId);
    // The croissant cost the sale raised goes back, here and there.
    EXPECT_EQ(m_production.itemById(m_ids.croissant)->cost, 3000.0);
    EXPECT_EQ(byLocalId("Items", m_ids.croissant, "cost")[0]["cost"], 3000);
}

TEST_F(CheckoutSalePeerTest, ACashiersVoidSendsNoCostTheServerWouldRefuse)
{
    const QString orderId = sell("kasir");

    EXPECT_EQ(voidSale("kasir", orderId), (VoidResult{true, true}));
    EXPECT_EQ(byLocalId("Orders", orderId, "status")[0]["status"], "Void");
    // No cost update waits for a server that refuses it from a cashier.
    EXPECT_EQ(m_store.pendingCountForCollection(QStringLiteral("Items")), 0);
    // A refused cost update could also have been given up on instead of left waiting, so the dead
    // entries are counted as well.
    EXPECT_EQ(m_store.deadCount(), 0);
    EXPECT_EQ(m_production.itemById(m_ids.croissant)->cost, 3000.0);
}

// Sales made offline reach the cloud when the till is back online; a push cut off halfway and
// started again leaves every row once, whichever way the writes go.
TEST_F(CheckoutSalePeerTest, AnInterruptedPushOfOfflineSalesWritesNoRowTwice)
{
    const struct
    {
        const char *name;
        Push path;
        int loseAnswerOf;
    } cases[] = {
        {"row by row, an order line's answer lost", Push::RowByRow, 2},
        {"whole sales, the second sale's answer lost", Push::WholeSales, 2},
        {"whole sales, the first sale's answer lost", Push::WholeSales, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The three cases share one fixture, so sales add up from case to case. That works because
        // each case ends with an empty outbox and cloudSale looks at one order at a time.
        const QStringList sales = {sellOffline(), sellOffline()};
        ASSERT_GT(m_store.pendingCount(), 0);

        (void)pushOutbox(c.path, c.loseAnswerOf);
        EXPECT_GT(m_store.pendingCount(), 0); // the push stopped at the lost answer
        (void)pushOutbox(c.path);

        EXPECT_EQ(m_store.pendingCount(), 0);
        EXPECT_EQ(m_store.deadCount(), 0);
        for (const QString &orderId : sales) {
            const Json sale = cloudSale(orderId);
            // The counts for one sale: two lines, one run with two materials, three stock
            // movements and one statement. A write repeated after its lost answer would raise one
            // of them.
            EXPECT_EQ(sale["Orders"].size(), 1U) << sale.dump();
            EXPECT_EQ(sale["OrderItems"].size(), 2U);
            EXPECT_EQ(sale["Productions"].size(), 1U);
            EXPECT_EQ(sale["ProductionMaterials"].size(), 2U);
            EXPECT_EQ(sale["Stocks"].size(), 3U);
            EXPECT_EQ(sale["AccountStatements"].size(), 1U);
            // The till never saw the id in the lost answer, so the retry must also recover the
            // pairing with the row the server already had.
            EXPECT_EQ(
                m_store.cloudIdFor(QStringLiteral("Orders"), orderId),
                cloudRows("Orders", {{"local_id", {{"_eq", orderId}}}})[0]["id"].get<QString>());
        }
    }
}

TEST_F(CheckoutSalePeerTest, EachOfflineSaleGoesInOneRequestAndLeavesTheRowsSentOneByOne)
{
    // This sale, sent row by row, is the yardstick for the others. It is pushed by itself first so
    // that the next drain contains nothing but the three whole sales.
    const QString alone = sellOffline();
    (void)pushOutbox(Push::RowByRow);
    ASSERT_EQ(m_store.pendingCount(), 0);

    const QStringList sales = {sellOffline(), sellOffline(), sellOffline()};
    const QList<HttpRequest> sent = pushOutbox(Push::WholeSales);

    // All requests count, not just writes, so three sales must mean three requests with no lookup
    // in between.
    ASSERT_EQ(sent.size(), sales.size());
    for (qsizetype i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].path, QStringLiteral("/brindo-checkout/complete"));
        // The checkout id is the local order id, and the order matters too: sales must leave in
        // the sequence in which they were made.
        EXPECT_EQ(requestJson(sent[i])["checkout_id"], Json(sales[i]));
    }
    EXPECT_EQ(m_store.pendingCount(), 0);
    EXPECT_EQ(m_store.deadCount(), 0);
    const Json expected = cloudSale(alone);
    for (const QString &orderId : sales) {
        EXPECT_EQ(cloudSale(orderId), expected);
        // Every local row is paired with its cloud row, as single writes pair them.
        const QString sold = QStringLiteral("Penjualan ") + m_orders.getOrder(orderId)->number;
        const struct
        {
            const char *collection;
            const char *sql;
        } rowsOfSale[] = {
            {"OrderItems", "SELECT id FROM order_items WHERE orders = ?"},
            {"Productions", "SELECT id FROM productions WHERE orders = ?"},
            {"ProductionMaterials", "SELECT m.id FROM production_materials m JOIN productions p"
                                    " ON p.id = m.production WHERE p.orders = ?"},
            {"AccountStatements", "SELECT id FROM account_statements WHERE entity_id = ?"},
            {"Stocks", "SELECT id FROM stocks WHERE note = ?"},
        };
        EXPECT_TRUE(m_store.cloudIdFor(QStringLiteral("Orders"), orderId));
        for (const auto &rows : rowsOfSale) {
            // The stock rows are found by their note, the rest by the order id. The note holds the
            // number the server gave, so a local note left with the old number would find no rows
            // here.
            const QString key = QByteArray(rows.collection) == "Stocks" ? sold : orderId;
            const QStringList ids =
                rowTexts(m_mainDb.connection(), QString::fromLatin1(rows.sql), {key});
            // Without this an empty result would skip the loop below and pass without having
            // checked anything.
            EXPECT_FALSE(ids.isEmpty()) << rows.collection;
            for (const QString &id : ids)
                EXPECT_TRUE(m_store.cloudIdFor(QString::fromLatin1(rows.collection), id))
                    << rows.collection << " " << id.toStdString();
        }
    }
    // The local numbers are the server's.
    for (const QString &orderId : sales) {
        EXPECT_EQ(cloudRows("Orders", {{"local_id", {{"_eq", orderId}}}})[0]["number"],
                  Json(m_orders.getOrder(orderId)->number));
    }
}

TEST_F(CheckoutSalePeerTest, AnOrderHeldAndPaidOfflineReachesTheCloudPaid)
{
    for (const Push path : {Push::RowByRow, Push::WholeSales}) {
        SCOPED_TRACE(path == Push::RowByRow ? "row by row" : "whole sales");
        // Both rounds use the same fixture; the second order starts once the first has left the
        // outbox empty.
        const QString orderId = sellOffline(true);

        (void)pushOutbox(path);

        EXPECT_EQ(m_store.pendingCount(), 0);
        EXPECT_EQ(m_store.deadCount(), 0);
        const Json sale = cloudSale(orderId);
        ASSERT_EQ(sale["Orders"].size(), 1U) << sale.dump();
        EXPECT_EQ(sale["Orders"][0]["status"], "Completed");
        // This is the cash handed over, not the total of 81000.
        EXPECT_EQ(sale["Orders"][0]["payment_amount"], 100000);
        int liveLines = 0;
        for (const Json &line : sale["OrderItems"])
            liveLines += line["is_deleted"] == false ? 1 : 0;
        EXPECT_EQ(liveLines, 2); // the held lines gave way to the paid ones
        // The same three movements and one statement as a sale paid at once: holding the order
        // first must not take stock or money a second time.
        EXPECT_EQ(sale["Stocks"].size(), 3U);
        EXPECT_EQ(sale["AccountStatements"].size(), 1U);
    }
}

} // namespace

/*
 * Lets tests sell on offline tills and check what reaches the cloud after a push. SetUp creates
 * the product, item and cash account on the server with this test's own ids as local_id, and
 * stock() writes rows under the same ids into a Till, so both sides name the same things. A sale
 * goes through sell() with a recorder from offlineRecorder(), push() then sends the till's outbox
 * through a sync service, and cloudRows() reads the outcome back. Call stock() before sell(),
 * since the cart names the item that stock() inserts.
 */
#pragma once

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/app_database.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/pending_sync_writes.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"
#include "application/checkout/data/checkout_repository.h"
#include "domain/sale/cart_state.h"
#include "support/cloud_peer.h"

#include <gtest/gtest.h>

#include <memory>

// A till's two database files and what works on them, opened afresh as a start opens them.
struct Till
{
    explicit Till(const QString &folder)
        : main(folder)
        , syncDb(folder)
    {}

    // Members are built in this order and destroyed in reverse, so both databases must stay ahead
    // of the stores and DAOs constructed over them.
    AppDatabase main;
    SyncDatabase syncDb;
    SyncStore store{syncDb};
    PendingSyncWrites pending{main, store};
    BranchPriceStore prices{syncDb};
    OrderDao orders{main};
    StockDao stock{main};
    ProductionDao production{main};
    OrderQueryDao queries{main};
    StatementDao statements{main};
};

// Tills of one tenant's shop against the local server: its "Kopi Susu" and cash account reached
// the cloud under the ids the devices gave them; the tills sell offline (queueing their writes)
// and push later. Skipped unless ./scripts/test started the server.
class TillPeerTest : public CloudPeerTest
{
protected:
    explicit TillPeerTest(const char *tenantName)
        : m_tenant(tenantName)
    {}

    void SetUp() override
    {
        CloudPeerTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // sign-in below would still run with no server.
        if (IsSkipped())
            return;
        m_owner = signedIn(m_tenant, "owner");
        m_branch = tenant(m_tenant)["branch"].get<QString>();
        // The item's product field takes the id the server assigned, which created() returns, not
        // the device's m_product; so the product is created first.
        const QString product =
            created("Products", {{"name", "Kopi Susu"}, {"local_id", m_product}});
        created("Items", {{"product", product}, {"name", "Kopi Susu"}, {"local_id", m_item}});
        created("Accounts", {{"name", "Kas"}, {"branch", m_branch}, {"local_id", m_cash}});
    }

    // The shop's rows on a till, under the ids the cloud knows them by.
    void stock(Till &till) const
    {
        DatabaseConnection &db = till.main.connection();
        db.execute(QStringLiteral("INSERT INTO products (id, name) VALUES (?, 'Kopi Susu')"),
                   {m_product});
        db.execute(QStringLiteral("INSERT INTO items (id, product, cost, price, stock_enabled, "
                                  "item_role) VALUES (?, ?, 7000, 18000, 1, 'sellable')"),
                   {m_item, m_product});
        // With created_at 1 the opening entry sorts before any movement stamped with the current
        // time.
        db.execute(QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at) "
                                  "VALUES (?, 'In', 50, 50, 1)"),
                   {m_item});
        db.execute(QStringLiteral("INSERT INTO accounts (id, type, name) VALUES (?, 'cash', "
                                  "'Kas')"),
                   {m_cash});
        // The method's name is the one sell() pays with, and its receipt account is the cash
        // account SetUp also created in the cloud.
        db.execute(QStringLiteral("INSERT INTO setting_payment_methods (name, label, type, "
                                  "status, receipt_account) VALUES ('cash', 'Tunai', 'cash', "
                                  "'Active', ?)"),
                   {m_cash});
    }

    QString created(const char *collection, const Json &payload) const
    {
        // Returns the server's own id for the new row, which differs from the local_id in the
        // payload.
        return m_owner->client.post(QStringLiteral("/items/") + collection, payload)["data"]["id"]
            .get<QString>();
    }

    [[nodiscard]] Json cloudRows(const char *collection, const Json &filter,
                                 const char *fields = "*") const
    {
        // A limit of -1 asks Directus for all matching rows; otherwise its default page size could
        // cut the answer short.
        return m_owner->client.get(QStringLiteral("/items/") + collection,
                                   {DirectusClient::filterParam(filter),
                                    {QStringLiteral("fields"), QString::fromLatin1(fields)},
                                    {QStringLiteral("limit"), QStringLiteral("-1")}})["data"];
    }

    [[nodiscard]] CartState twoKopi() const
    {
        // Price and cost repeat the item row from stock(). The two cups come to 2 x 18000 = 36000,
        // below the 100000 that sell() passes.
        CartState cart;
        cart.lines = {CartLine{.itemId = m_item,
                               .productId = m_product,
                               .name = QStringLiteral("Kopi Susu"),
                               .price = 18000,
                               .cost = 7000,
                               .qty = 2,
                               .stockEnabled = true}};
        return cart;
    }

    // The till offline: its writes are queued, with its kept writes beside each change.
    template<typename Recorder = SyncRecorder>
    std::shared_ptr<Recorder> offlineRecorder(Till &till) const
    {
        // The recorder is given the till's store and the address of its pending writes, so the
        // Till must outlive it. A test can name its own Recorder type if it takes these same
        // arguments.
        return std::make_shared<Recorder>(till.store, m_branch, SyncRecorder::Signals{}, nullptr,
                                          true, false, &till.pending);
    }

    // A cashier's till sends no cost.
    QString sell(Till &till, std::shared_ptr<SyncRecorder> recorder, bool canSeeCost = true)
    {
        CheckoutRepository repository({.orders = till.orders,
                                       .stock = till.stock,
                                       .production = till.production,
                                       .recorder = std::move(recorder),
                                       .isPro = true,
                                       .canSeeCost = canSeeCost,
                                       .productionMirror = [] { return true; },
                                       .onSyncPending = {}});
        return repository.completeSale(twoKopi(), 100000, QStringLiteral("cash"));
    }

    // The sync engine of a till, signed in as role, as the application builds it.
    std::unique_ptr<SyncService> serviceOf(Till &till, PeerDevice &device, const char *role) const
    {
        // QByteArray makes this compare the text; two char pointers would compare addresses. Only
        // "kasir" leaves cost out of the sources.
        const SyncSourceOptions options{QByteArray(role) != "kasir",
                                        m_accounts["flows"]["jobs"].get<QString>()};
        auto service = std::make_unique<SyncService>(
            till.store, device.client, till.main,
            syncSourceList(device.client, till.prices, AttachmentStorage(QString()), options),
            SyncService::Account{tenant(m_tenant)["subscription"].get<QString>(),
                                 user(m_tenant, role)["id"].get<QString>()});
        // This is the same object offlineRecorder() hands to the recorder, so recording and
        // pushing share one set of kept writes.
        service->setPendingWrites(&till.pending);
        return service;
    }

    // The owner back online pushes the outbox, as "Coba Kirim Sekarang" does; nothing is left.
    void push(Till &till)
    {
        // The temporary service lives until the end of this statement, and result() waits for the
        // push within it, so the service is not destroyed midway.
        const PushCounts left =
            serviceOf(till, *m_owner, "owner")->outboxPusher().pushNow().result();
        EXPECT_EQ(left.pending, 0);
        EXPECT_EQ(left.dead, 0);
    }

    // Only the pointer is kept, so pass a string literal or other text that outlives the test.
    const char *m_tenant;
    // Stays null when the test is skipped.
    std::unique_ptr<PeerDevice> m_owner;
    QString m_branch;
    // GoogleTest builds a new fixture for each test, so these ids are fresh each time and cloud
    // rows of another test do not match them.
    const QString m_product = IdGen::v4();
    const QString m_item = IdGen::v4();
    const QString m_cash = IdGen::v4();
};

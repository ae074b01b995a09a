// A sale stored on the till but not queued for sync, against the real local server: the till is
// killed between the sale's commit and its outbox write, or the outbox write fails, and the
// sale still reaches the cloud once, with the cloud's number, before the void made after it.
// Skipped unless ./scripts/test started the server.

#include "foundation/utils/clock.h"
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
#include "application/transactions/data/transaction_repository.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace {

// 10:00 on 15 January 2025 in Jakarta.
constexpr qint64 SaleTime = 1736910000;
// What the killed till's child process exits with once the sale has committed.
constexpr int KilledAfterCommit = 42;

// A till that dies the moment the sale's writes are handed over: the sale has committed in the
// main database and nothing has reached the outbox.
class KilledRecorder final : public SyncRecorder
{
public:
    using SyncRecorder::SyncRecorder;

    std::optional<QString> enqueueCheckoutBatch(const QString &,
                                                const QList<SyncWriteOperation> &) override
    {
        _exit(KilledAfterCommit);
    }
};

// The till's two database files and what works on them, opened afresh as a start opens them.
struct Till
{
    explicit Till(const QString &folder)
        : main(folder)
        , syncDb(folder)
    {}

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

// A shop whose "Kopi Susu" and cash account reached the cloud under the ids the device gave
// them; its till sells offline (queueing its writes) and the owner pushes them later.
class UnsentSalePeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        if (IsSkipped())
            return;
        m_owner = signedIn("demo", "owner");
        m_branch = tenant("demo")["branch"].get<QString>();
        ASSERT_TRUE(m_dir.isValid());
        m_till = std::make_unique<Till>(m_dir.path());
        DatabaseConnection &db = m_till->main.connection();
        db.execute(QStringLiteral("INSERT INTO products (id, name) VALUES (?, 'Kopi Susu')"),
                   {m_product});
        db.execute(QStringLiteral("INSERT INTO items (id, product, cost, price, stock_enabled, "
                                  "item_role) VALUES (?, ?, 7000, 18000, 1, 'sellable')"),
                   {m_item, m_product});
        db.execute(QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at) "
                                  "VALUES (?, 'In', 50, 50, 1)"),
                   {m_item});
        db.execute(QStringLiteral("INSERT INTO accounts (id, type, name) VALUES (?, 'cash', "
                                  "'Kas')"),
                   {m_cash});
        db.execute(QStringLiteral("INSERT INTO setting_payment_methods (name, label, type, "
                                  "status, receipt_account) VALUES ('cash', 'Tunai', 'cash', "
                                  "'Active', ?)"),
                   {m_cash});
        const QString product =
            created("Products", {{"name", "Kopi Susu"}, {"local_id", m_product}});
        created("Items", {{"product", product}, {"name", "Kopi Susu"}, {"local_id", m_item}});
        created("Accounts", {{"name", "Kas"}, {"branch", m_branch}, {"local_id", m_cash}});
    }

    QString created(const char *collection, const Json &payload) const
    {
        return m_owner->client.post(QStringLiteral("/items/") + collection, payload)["data"]["id"]
            .get<QString>();
    }

    [[nodiscard]] Json cloudRows(const char *collection, const Json &filter,
                                 const char *fields = "*") const
    {
        return m_owner->client.get(QStringLiteral("/items/") + collection,
                                   {DirectusClient::filterParam(filter),
                                    {QStringLiteral("fields"), QString::fromLatin1(fields)},
                                    {QStringLiteral("limit"), QStringLiteral("-1")}})["data"];
    }

    [[nodiscard]] CartState twoKopi() const
    {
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
        return std::make_shared<Recorder>(till.store, m_branch, SyncRecorder::Signals{}, nullptr,
                                          true, false, &till.pending);
    }

    QString sell(Till &till, std::shared_ptr<SyncRecorder> recorder)
    {
        CheckoutRepository repository({.orders = till.orders,
                                       .stock = till.stock,
                                       .production = till.production,
                                       .recorder = std::move(recorder),
                                       .isPro = true,
                                       .canSeeCost = true,
                                       .productionMirror = [] { return true; },
                                       .onSyncPending = {}});
        return repository.completeSale(twoKopi(), 100000, QStringLiteral("cash"));
    }

    void voidSale(Till &till, const QString &orderId)
    {
        TransactionRepository repository({.online = false,
                                          .queries = till.queries,
                                          .orders = till.orders,
                                          .stock = till.stock,
                                          .statements = till.statements,
                                          .production = till.production,
                                          .recorder = offlineRecorder(till),
                                          .canWriteCosts = true});
        ASSERT_TRUE(repository.voidTransaction(orderId).voided);
    }

    // The owner back online pushes the outbox, as "Coba Kirim Sekarang" does.
    void push(Till &till)
    {
        SyncService service(
            till.store, m_owner->client, till.main,
            syncSourceList(m_owner->client, till.prices, AttachmentStorage(QString()), {}),
            {tenant("demo")["subscription"].get<QString>(),
             user("demo", "owner")["id"].get<QString>()});
        service.setPendingWrites(&till.pending);
        const PushCounts left = service.outboxPusher().pushNow().result();
        EXPECT_EQ(left.pending, 0);
        EXPECT_EQ(left.dead, 0);
    }

    // The sale as the cloud holds it: once, under the cloud's number (which the till took),
    // with its line, its stock row and its payment.
    void expectSaleInTheCloudOnce(Till &till, const QString &orderId, const char *status)
    {
        const Json order = cloudRows("Orders", {{"local_id", {{"_eq", orderId}}}});
        ASSERT_EQ(order.size(), 1U);
        EXPECT_EQ(order[0]["status"], status);
        const QString number = till.orders.getOrder(orderId)->number;
        EXPECT_EQ(order[0]["number"], Json(number));
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^SO-250115[0-9]{3,}$")).match(number).hasMatch())
            << number.toStdString();
        const Json cloudId = order[0]["id"];
        EXPECT_EQ(cloudRows("OrderItems", {{"orders", {{"_eq", cloudId}}}}).size(), 1U);
        const Json sold = cloudRows(
            "Stocks", {{"_and", {{{"orders", {{"_eq", cloudId}}}}, {{"type", {{"_eq", "Out"}}}}}}});
        ASSERT_EQ(sold.size(), 1U);
        EXPECT_EQ(sold[0]["qty"], -2);
        const Json paid = cloudRows(
            "AccountStatements",
            {{"_and", {{{"entity_id", {{"_eq", cloudId}}}}, {{"type", {{"_eq", "Debit"}}}}}}});
        ASSERT_EQ(paid.size(), 1U);
        EXPECT_EQ(paid[0]["amount"], 36000);
        EXPECT_EQ(till.store.pendingCount(), 0);
        EXPECT_TRUE(till.pending.unqueued().isEmpty());
    }

    std::unique_ptr<PeerDevice> m_owner;
    QString m_branch;
    ScopedFixedClock m_clock{SaleTime};
    QTemporaryDir m_dir;
    std::unique_ptr<Till> m_till;
    const QString m_product = IdGen::v4();
    const QString m_item = IdGen::v4();
    const QString m_cash = IdGen::v4();
};

TEST_F(UnsentSalePeerTest, ASaleKilledBeforeItsQueueingReachesTheCloudOnceAfterTheNextStart)
{
    m_till.reset(); // the files alone, as a till left them
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        try {
            Till till(m_dir.path());
            (void)sell(till, offlineRecorder<KilledRecorder>(till));
        } catch (...) {
        }
        _exit(1); // the sale or its commit failed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), KilledAfterCommit);

    // The next start: the sale is on the till, its writes in no outbox, and counted as unsent.
    Till till(m_dir.path());
    const QStringList sales = rowTexts(till.main.connection(), QStringLiteral("SELECT id FROM "
                                                                              "orders"));
    ASSERT_EQ(sales.size(), 1);
    const QString orderId = sales.first();
    EXPECT_EQ(till.store.pendingCount(), 0);
    EXPECT_EQ(till.pending.unqueued().size(), 4); // order, line, payment, stock row
    EXPECT_EQ(till.pending.repair(), 4);
    EXPECT_EQ(till.pending.repair(), 0);
    EXPECT_EQ(till.store.pendingCount(), 4);

    push(till);
    expectSaleInTheCloudOnce(till, orderId, "Completed");
    // A second push sends nothing again.
    push(till);
    expectSaleInTheCloudOnce(till, orderId, "Completed");
}

TEST_F(UnsentSalePeerTest, ASaleWhoseQueueWriteFailedGoesOutBeforeItsVoid)
{
    DatabaseConnection &sync = m_till->syncDb.connection();
    sync.executeScript(QStringLiteral("CREATE TEMP TRIGGER full_disk BEFORE INSERT ON "
                                      "sync_outbox BEGIN SELECT RAISE(ABORT, 'database or disk "
                                      "is full'); END;"));
    const QString orderId = sell(*m_till, offlineRecorder(*m_till));
    EXPECT_EQ(m_till->store.pendingCount(), 0);
    EXPECT_EQ(m_till->pending.unqueued().size(), 4);
    sync.executeScript(QStringLiteral("DROP TRIGGER temp.full_disk;"));

    // The void's hand-over queues the sale first.
    voidSale(*m_till, orderId);
    const QStringList queued = rowTexts(
        sync, QStringLiteral("SELECT collection || ' ' || op FROM sync_outbox ORDER BY rowid"));
    ASSERT_GE(queued.size(), 5);
    EXPECT_EQ(
        queued.mid(0, 4),
        (QStringList{QStringLiteral("Orders create"), QStringLiteral("OrderItems create"),
                     QStringLiteral("AccountStatements create"), QStringLiteral("Stocks create")}));
    EXPECT_EQ(queued.at(4), QStringLiteral("Orders update"));

    push(*m_till);
    expectSaleInTheCloudOnce(*m_till, orderId, "Void");
    const Json order = cloudRows("Orders", {{"local_id", {{"_eq", orderId}}}});
    EXPECT_EQ(cloudRows("Stocks",
                        {{"_and",
                          {{{"orders", {{"_eq", order[0]["id"]}}}}, {{"type", {{"_eq", "In"}}}}}}})
                  .size(),
              1U);
}

} // namespace

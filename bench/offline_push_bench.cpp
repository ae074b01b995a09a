// The push of sales made offline, against the local test server (scripts/cloud-peer start test):
// 200 sales of three tracked lines paid in cash are committed with the till offline, then one
// drain of the outbox sends them as the owner. "RowByRow" sends every entry alone (a look-up by
// local id and a create per row, the order through the checkout endpoint); "WholeSales" sends
// each sale's entries in one checkout request. The till keeps its writes beside its sales until
// the cloud has them, as the application does. Prints sales a second and requests a sale, and
// the rows and bytes the kept writes still hold after the push (kept_rows, kept_bytes).
//
// WholeSales runs beside its floor: 200 other sales of the same till sent as the same checkout
// requests, one after the other and nothing else (floor_sales_per_s; ratio is the push's time
// over the floor's). What the floor takes is the server's.
//
// Needs BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS, as the peer tests do.

#include "bench_fixture.h"
#include "bench_size.h"
#include "foundation/storage/memory_secure_storage.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/remote/curl_transport.h"
#include "data/remote/directus_auth_api.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/checkout_batch_writer.h"
#include "data/sync/outbox_pusher.h"
#include "data/sync/pending_sync_writes.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"
#include "application/checkout/data/checkout_repository.h"
#include "domain/sale/cart_state.h"

#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace {

const int kSales = BenchSize::of(200, 3);

// Counts what goes to the server.
class CountingTransport final : public HttpTransport
{
public:
    explicit CountingTransport(HttpTransport &inner)
        : m_inner(inner)
    {}

    HttpResponse perform(const HttpRequest &request) override
    {
        ++count;
        return m_inner.perform(request);
    }

    std::atomic<int> count{0};

private:
    HttpTransport &m_inner;
};

// The owner of the seeded "demo" tenant at the test server, with a café of three tracked items
// and a cash account that reached the cloud under the ids this device gave them.
struct Shop
{
    static std::optional<Json> accounts()
    {
        const QString url = qEnvironmentVariable("BRINDO_TEST_CLOUD_URL");
        QFile file(qEnvironmentVariable("BRINDO_TEST_CLOUD_CREDENTIALS"));
        if (url.isEmpty() || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return Json::parse(file.readAll().toStdString());
    }

    explicit Shop(const Json &accounts)
        : curl(qEnvironmentVariable("BRINDO_TEST_CLOUD_URL"))
    {
        const Json &demo = accounts["tenants"]["demo"];
        const Json &owner = demo["users"]["owner"];
        branch = demo["branch"].get<QString>();
        tenant = demo["subscription"].get<QString>();
        actor = owner["id"].get<QString>();
        const AuthTokens signedIn = DirectusAuthApi(client).login(owner["email"].get<QString>(),
                                                                  owner["password"].get<QString>());
        tokens.save(signedIn.accessToken, signedIn.expiresAtMs, signedIn.refreshToken);

        mainDb.connection().executeScript(Schema::createScript());
        DatabaseConnection &c = mainDb.connection();
        for (int i = 0; i < 3; ++i) {
            const QString product = IdGen::v4();
            const QString item = IdGen::v4();
            const QString name = QStringLiteral("Menu %1").arg(i + 1);
            c.execute(QStringLiteral("INSERT INTO products (id, name) VALUES (?, ?)"),
                      {product, name});
            c.execute(QStringLiteral("INSERT INTO items (id, product, cost, price, stock_enabled,"
                                     " item_role) VALUES (?, ?, 5000, 12000, 1, 'sellable')"),
                      {item, product});
            c.execute(QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at)"
                                     " VALUES (?, 'In', 100000, 100000, 1)"),
                      {item});
            const QString cloudProduct =
                created("Products", {{"name", name}, {"local_id", product}});
            created("Items", {{"product", cloudProduct}, {"name", name}, {"local_id", item}});
            lines.append(CartLine{.itemId = item,
                                  .productId = product,
                                  .name = name,
                                  .price = 12000,
                                  .cost = 5000,
                                  .qty = i + 1,
                                  .stockEnabled = true});
        }
        const QString cash = IdGen::v4();
        c.execute(QStringLiteral("INSERT INTO accounts (id, type, name) VALUES (?, 'cash', 'Kas')"),
                  {cash});
        c.execute(QStringLiteral("INSERT INTO setting_payment_methods (name, label, type, status,"
                                 " receipt_account) VALUES ('cash', 'Tunai', 'cash', 'Active', ?)"),
                  {cash});
        created("Accounts", {{"name", "Kas"}, {"branch", branch}, {"local_id", cash}});
    }

    QString created(const char *collection, const Json &payload)
    {
        return client.post(QStringLiteral("/items/") + collection, payload)["data"]["id"]
            .get<QString>();
    }

    // Commits the sales with the till offline; their writes wait in the outbox.
    void sellOffline(int count)
    {
        auto recorder = std::make_shared<SyncRecorder>(syncStore, branch, SyncRecorder::Signals{},
                                                       nullptr, true, false, &pending);
        OrderDao orders(mainDb);
        StockDao stock(mainDb);
        ProductionDao production(mainDb);
        CheckoutRepository repository({.orders = orders,
                                       .stock = stock,
                                       .production = production,
                                       .recorder = recorder,
                                       .isPro = true,
                                       .canSeeCost = true,
                                       .productionMirror = [] { return true; },
                                       .onSyncPending = {}});
        CartState cart;
        cart.lines = lines;
        for (int i = 0; i < count; ++i)
            (void)repository.completeSale(cart, 200000, QStringLiteral("cash"));
    }

    // The checkout requests of the sales waiting in the outbox, which then leave it (and their
    // kept copies): what the floor sends.
    QList<Json> takeCheckoutRequests()
    {
        QList<Json> requests;
        QStringList taken;
        DatabaseConnection &sync = syncDb.connection();
        for (const ResultRow &sale : sync.select(
                 QStringLiteral("SELECT DISTINCT checkout_id FROM sync_outbox WHERE checkout_id IS"
                                " NOT NULL ORDER BY rowid"))) {
            const QString checkoutId = sale.at(0).toText();
            QList<SyncWriteOperation> operations;
            for (const SyncOutboxData &entry : syncStore.pendingOfCheckout(checkoutId)) {
                operations.append({entry.collection, entry.op, entry.localPk,
                                   Json::parse(entry.payload.toStdString()), entry.branch});
                taken << entry.id;
            }
            requests << CheckoutBatchWriter::requestBody(checkoutId, operations);
        }
        pending.forget(taken);
        sync.execute(QStringLiteral("DELETE FROM sync_outbox"));
        return requests;
    }

    MemorySecureStorage storage;
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    CurlTransport curl;
    CountingTransport transport{curl};
    DirectusClient client{transport, tokens};
    BenchFixture::FileDatabase mainDb{QStringLiteral(":memory:")};
    SyncDatabase syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore syncStore{syncDb};
    PendingSyncWrites pending{mainDb, syncStore};
    BranchPriceStore prices{syncDb};
    QString branch;
    QString tenant;
    QString actor;
    QList<CartLine> lines;
};

void pushOfflineSales(benchmark::State &state, bool wholeSales)
{
    const std::optional<Json> accounts = Shop::accounts();
    if (!accounts) {
        state.SkipWithError("the local test server is not set (BRINDO_TEST_CLOUD_URL, "
                            "BRINDO_TEST_CLOUD_CREDENTIALS)");
        return;
    }
    Shop shop(*accounts);
    SyncService service(shop.syncStore, shop.client, shop.mainDb,
                        syncSourceList(shop.client, shop.prices, AttachmentStorage(QString()), {}),
                        {shop.tenant, shop.actor});
    service.setPendingWrites(&shop.pending);
    (void)shop.pending.repair();
    // Row by row is the drain as it was before sales went whole.
    if (!wholeSales)
        service.outboxPusher().setCheckoutWriter({});
    int requests = 0;
    int left = 0;
    double pushed = 0;
    double floor = 0;
    for (auto _ : state) {
        if (wholeSales) {
            shop.sellOffline(kSales);
            const QList<Json> bodies = shop.takeCheckoutRequests();
            const auto start = std::chrono::steady_clock::now();
            for (const Json &body : bodies)
                (void)shop.client.post(QStringLiteral("/brindo-checkout/complete"), body);
            floor +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        shop.sellOffline(kSales);
        const int before = shop.transport.count;
        const auto start = std::chrono::steady_clock::now();
        (void)service.outboxPusher().push();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        pushed += took.count();
        requests += shop.transport.count - before;
        left += shop.syncStore.pendingCount() + shop.syncStore.deadCount();
    }
    const double sales = double(kSales) * double(state.iterations());
    state.counters["sales_per_s"] = benchmark::Counter(sales, benchmark::Counter::kIsRate);
    state.counters["requests_per_sale"] = requests / sales;
    state.counters["entries_left"] = left;
    if (floor > 0) {
        state.counters["floor_sales_per_s"] = sales / floor;
        state.counters["ratio"] = pushed / floor;
    }
    DatabaseConnection &db = shop.mainDb.connection();
    state.counters["kept_rows"] =
        double(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pending_sync_writes")).toInt());
    state.counters["kept_bytes"] =
        double(db.scalar(QStringLiteral(
                             "SELECT COALESCE(SUM(pgsize), 0) FROM dbstat WHERE name IN"
                             " ('pending_sync_writes', 'sqlite_autoindex_pending_sync_writes_1')"))
                   .toInt());
}

void BM_OfflinePush_RowByRow(benchmark::State &state)
{
    pushOfflineSales(state, false);
}

void BM_OfflinePush_WholeSales(benchmark::State &state)
{
    pushOfflineSales(state, true);
}

BENCHMARK(BM_OfflinePush_RowByRow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OfflinePush_WholeSales)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The move of a device's business data to the cloud, end to end against the real local server:
// what lands, what the tenant record says afterwards, and what a failure at each stage leaves.
// Each test works in a tenant of its own, since a run empties the tenant's cloud records.
// Skipped unless ./scripts/test started the server.

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/local/app_database.h"
#include "data/local/attachment_storage.h"
#include "data/remote/cloud_settings.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/pro_migration_service.h"
#include "data/sync/stock_sync_keys.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_source_list.h"
#include "data/sync/sync_store.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

// Rows in all 20 migrated tables, a soft-deleted one in each that has the flag, every
// reference pointing at a row of the fixture. Products: one with a cloud file id, one with
// picture data, one without a unit (sent as "unit-pcs").
const char *const kFixture = R"(
INSERT INTO accounts (id, type, subtype, name, description, is_deleted) VALUES
    ('acc-kas', 'asset', 'cash', 'Kas Toko', NULL, 0),
    ('acc-lama', 'asset', 'bank', 'Bank Lama', 'ditutup', 1);
INSERT INTO measurement_units (id, name, symbol, sort, is_default, is_deleted) VALUES
    ('unit-pcs', 'Pcs', 'pcs', 1, 1, 0),
    ('unit-box', 'Box', 'box', 2, 0, 1);
INSERT INTO categories (id, name, parent, is_deleted) VALUES
    ('cat-minum', 'Minuman', NULL, 0),
    ('cat-dingin', 'Minuman Dingin', 'cat-minum', 0),
    ('cat-lama', 'Lama', NULL, 1);
INSERT INTO customers (id, name, phone, is_deleted) VALUES
    ('cus-budi', 'Budi Śantoso', '0812-1', 0),
    ('cus-siti', 'Siti', NULL, 1);
INSERT INTO products (id, name, category, type, image, unit, is_deleted) VALUES
    ('p-kopi', 'Kopi Susu', 'cat-minum', 'single', '1b4e28ba-2fa1-11d2-883f-0016d3cca427', NULL, 0),
    ('p-gula', 'Gula', 'cat-dingin', 'single',
     'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
     'unit-box', 0),
    ('p-lama', 'Teh Lama', NULL, 'single', NULL, 'unit-pcs', 1);
INSERT INTO product_unit_conversions (id, product, unit, factor, is_deleted) VALUES
    ('puc-box', 'p-gula', 'unit-box', 12, 0),
    ('puc-lama', 'p-kopi', 'unit-box', 6, 1);
INSERT INTO items (id, product, type, name, cost, price, sku, item_role, stock_enabled, is_deleted)
VALUES
    ('it-kopi', 'p-kopi', 'single', 'Kopi Susu', 5.5, 18000, 'KS-1', 'sellable', 1, 0),
    ('it-gula', 'p-gula', 'single', 'Gula', 2.75, NULL, NULL, 'raw_material', 0, 0),
    ('it-lama', 'p-lama', 'single', 'Teh', 1.0, 5000, NULL, 'material', 1, 1);
INSERT INTO production_recipes (id, item, mode, auto_update_cost, is_active, is_deleted) VALUES
    ('pr-kopi', 'it-kopi', 'on_sale', 1, 1, 0),
    ('pr-lama', 'it-lama', 'stock', 0, 0, 1);
INSERT INTO production_recipe_items (id, recipe, material_item, qty, is_deleted) VALUES
    ('pri-gula', 'pr-kopi', 'it-gula', 3, 0),
    ('pri-lama', 'pr-lama', 'it-gula', 1, 1);
INSERT INTO stock_cards (id, number, title, created_at, is_deleted) VALUES
    ('sc-1', 'SC-1', 'Opname', 1718000000, 0),
    ('sc-lama', 'SC-0', 'Lama', 1717000000, 1);
INSERT INTO orders (id, number, customer, subtotal, total, payment_method, payment_amount, status,
                    created_at, is_deleted, order_type, tax_percentage, tax_amount) VALUES
    ('o-1', 'SO-1', 'cus-budi', 36000, 36000, 'cash', 50000, 'Completed', 1718000000, 0,
     'dine_in', 0, 0),
    ('o-batal', 'SO-2', NULL, 18000, 18000, 'cash', 18000, 'Void', 1718000100, 1, NULL, NULL, NULL);
INSERT INTO productions (id, number, item, mode, qty, total_cost, unit_cost, previous_cost,
                         cost_auto_updated, status, orders, note, created_at, is_deleted) VALUES
    ('pd-1', 'PRD-1', 'it-kopi', 'stock', 2, 12, 6, 5, 1, 'Completed', NULL, NULL, 1718000200, 0),
    ('pd-lama', 'PRD-0', 'it-kopi', 'stock', 1, 6, 6, 6, 0, 'Void', NULL, NULL, 1717000000, 1);
INSERT INTO production_materials (id, production, material_item, qty, unit_cost, total_cost,
                                  is_deleted) VALUES
    ('pm-1', 'pd-1', 'it-gula', 6, 2, 12, 0),
    ('pm-lama', 'pd-lama', 'it-gula', 3, 2, 6, 1);
INSERT INTO stocks (id, item, type, qty, stock, unit, note, created_at, stock_card, orders,
                    production, is_deleted) VALUES
    (1, 'it-kopi', 'in', 10, 10, 'unit-pcs', 'Stok awal', 1718000000, 'sc-1', NULL, NULL, 0),
    (2, 'it-kopi', 'out', -2, 8, 'unit-pcs', 'Penjualan SO-1', 1718000000, NULL, 'o-1', NULL, 0),
    (3, 'it-gula', 'in', 5, 5, NULL, 'Produksi', 1718000200, NULL, NULL, 'pd-1', 1);
INSERT INTO order_items (id, orders, product, item, cost, price, qty, total_cost, subtotal, note,
                         is_deleted) VALUES
    ('oi-1', 'o-1', 'p-kopi', 'it-kopi', 6, 18000, 2, 12, 36000, 'tanpa es', 0),
    ('oi-batal', 'o-batal', 'p-kopi', 'it-kopi', 6, 18000, 1, 6, 18000, NULL, 1);
INSERT INTO purchase (id, number, supplier_name, supplier_phone, total, status, pay_from_account,
                      created_at, is_deleted) VALUES
    ('pu-1', 'PO-1', 'CV Gula Manis', '0813', 30000, 'Completed', 'acc-kas', 1718000300, 0),
    ('pu-lama', 'PO-0', 'CV Lama', NULL, 1000, 'Void', NULL, 1717000000, 1);
INSERT INTO purchase_items (id, purchase, product, item, price, qty, unit, conversion_factor,
                            base_qty, subtotal, is_deleted) VALUES
    ('pui-1', 'pu-1', 'p-gula', 'it-gula', 3000, 10, 'unit-pcs', 1, 10, 30000, 0),
    ('pui-lama', 'pu-lama', 'p-gula', 'it-gula', 1000, 1, NULL, NULL, NULL, 1000, 1);
INSERT INTO account_statements (id, number, type, account, amount, created_at, entity, entity_id,
                                description, attachment, is_deleted) VALUES
    ('as-1', 'KM-1', 'in', 'acc-kas', 36000, 1718000000, 'Orders', 'o-1', 'Penjualan SO-1',
     NULL, 0),
    ('as-lama', 'KK-0', 'out', 'acc-kas', 1000, 1717000000, NULL, NULL, 'Lama', NULL, 1);
INSERT INTO setting_general (name, value) VALUES
    ('receipt_footer', 'Terima kasih 🙏'), ('tax', NULL);
INSERT INTO setting_payment_methods (name, label, type, status, receipt_account, is_deleted) VALUES
    ('cash', 'Tunai', 'cash', 'active', 'acc-kas', 0),
    ('qris', 'QRIS', 'qris', 'inactive', NULL, 1);
)";

// Every value of every table of the database with its storage class, row by row: two equal
// contents mean the device's data was not written. The keys the stock rows went out with, which
// the sends keep beside the rows, are left aside.
QByteArray contentOf(DatabaseConnection &db)
{
    QByteArray out;
    for (const ResultRow &table :
         db.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                  "!= 'stock_sync_keys' ORDER BY name"))) {
        const QString name = table.at(0).toText();
        out += name.toUtf8() + ":\n";
        for (const ResultRow &row :
             db.select(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(name))) {
            for (int i = 0; i < row.size(); ++i)
                out += QByteArray::number(int(row.at(i).type())) + '=' + row.at(i).toText().toUtf8()
                       + '|';
            out += '\n';
        }
    }
    return out;
}

// The local keys the fixture's rows go out under, per collection.
QMap<QString, QStringList> expectedKeys(DatabaseConnection &db)
{
    QMap<QString, QStringList> keys;
    for (const ProMigrationService::Collection &c : ProMigrationService::collections()) {
        const QString table = QString::fromLatin1(c.table);
        const bool settings = table.startsWith(QLatin1String("setting_"));
        QStringList &list = keys[QString::fromLatin1(c.collection)];
        for (const ResultRow &row :
             db.select(QStringLiteral("SELECT %1 FROM %2").arg(settings ? "name" : "id", table)))
            list << row.at(0).toText();
        list.sort();
    }
    return keys;
}

HttpResponse offline()
{
    throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("putus"));
}

bool isCreate(const HttpRequest &request)
{
    return request.method == "POST" && request.path.startsWith(QLatin1String("/items/"));
}

// A recorder that queues like the real one until its k-th write, which fails.
class FailingRecorder final : public SyncRecorder
{
public:
    FailingRecorder(SyncStore &store, int failAt)
        : SyncRecorder(store, std::nullopt, {}, nullptr, false, true)
        , m_failAt(failAt)
    {}

    void enqueue(const QString &collection, const QString &localPk, const QString &op,
                 const std::optional<QString> &branch, const Json &payload) override
    {
        if (++m_calls == m_failAt)
            throw AppException(QStringLiteral("Antrean penuh."));
        SyncRecorder::enqueue(collection, localPk, op, branch, payload);
    }

private:
    int m_failAt;
    int m_calls = 0;
};

template<typename T>
std::shared_ptr<T> borrowed(T &object)
{
    return std::shared_ptr<T>(&object, [](T *) {});
}

// What one run reported: every fraction, the last step list, and its error when it threw.
struct RunLog
{
    QList<double> fractions;
    QList<MigrationStep> steps;
    std::optional<QString> error;
    // The outbox per collection right after the set-up step was done.
    QMap<QString, int> queuedAfterSetup;

    [[nodiscard]] bool allDone() const
    {
        return std::all_of(steps.begin(), steps.end(), [](const MigrationStep &s) {
            return s.status == MigrationStepStatus::Done;
        });
    }
};

class ProMigrationPeerTest : public CloudPeerTest
{
protected:
    void open(const char *tenantName)
    {
        m_device = signedIn(tenantName, "owner");
        m_admin = device();
        m_admin->signIn(m_accounts["admin"]);
        m_tenantId = tenant(tenantName)["subscription"].get<QString>();
        m_ownerId = user(tenantName, "owner")["id"].get<QString>();
        setTenantMigrated(false); // a tenant of an earlier run against the same server
        m_db->connection().executeScript(QString::fromUtf8(kFixture));
        m_sync = std::make_unique<SyncService>(
            m_store, m_device->client, *m_db,
            syncSourceList(m_device->client, m_prices, AttachmentStorage(QString()), {}),
            SyncService::Account{m_tenantId, m_ownerId});
        m_recorder = std::make_shared<SyncRecorder>(m_store, std::nullopt, SyncRecorder::Signals{},
                                                    m_sync.get(), false, true);
    }

    [[nodiscard]] std::unique_ptr<ProMigrationService>
    service(std::shared_ptr<SyncRecorder> recorder = nullptr)
    {
        ProMigrationService::Dependencies deps;
        deps.db = m_db;
        deps.store = borrowed(m_store);
        deps.recorder = recorder ? recorder : m_recorder;
        deps.client = borrowed(m_device->client);
        deps.tenantId = m_tenantId;
        // The id the build takes from the server's set-up.
        deps.completionFlowId = CloudSettings::fromBuild().migrationCompleteFlowId;
        deps.setActiveBranch = [this](const QString &branch) { m_activeBranch = branch; };
        deps.tenantMigrated = [this] { return tenantMigrated(); };
        return std::make_unique<ProMigrationService>(std::move(deps));
    }

    RunLog run(ProMigrationService &service)
    {
        RunLog log;
        try {
            service.migrate(
                [&](const QList<MigrationStep> &steps, double fraction) {
                    if (log.queuedAfterSetup.isEmpty() && log.steps.size() > 1
                        && log.steps[1].status != MigrationStepStatus::Done
                        && steps[1].status == MigrationStepStatus::Done)
                        log.queuedAfterSetup = m_store.pendingCountByCollection();
                    log.steps = steps;
                    log.fractions << fraction;
                },
                *m_sync);
        } catch (const AppException &error) {
            log.error = error.userText();
        }
        return log;
    }

    [[nodiscard]] bool tenantMigrated() const
    {
        return m_device->client
            .get(DirectusClient::path({"items", "Subscriptions", m_tenantId}),
                 {{"fields", "has_cloud_migration"}})["data"]
            .value("has_cloud_migration", false);
    }

    void setTenantMigrated(bool migrated) const
    {
        (void)m_admin->client.patch(DirectusClient::path({"items", "Subscriptions", m_tenantId}),
                                    {{"has_cloud_migration", migrated}});
    }

    // The tenant's cloud records of a collection, every field.
    [[nodiscard]] QList<Json> cloudRows(const QString &collection) const
    {
        const Json answer = m_device->client.get(
            DirectusClient::path({"items", collection}),
            {DirectusClient::filterParam({{"subscription", {{"_eq", m_tenantId}}}}),
             {"fields", "*"},
             {"limit", "-1"}});
        QList<Json> rows;
        for (const Json &row : answer["data"])
            rows << row;
        return rows;
    }

    // The local ids the tenant's cloud records of a collection stand for, sorted, repeats kept:
    // the "local_id" they carry, or for a stock row, which goes under a key of its own kept
    // beside it, the local row the id map pairs with it.
    [[nodiscard]] QStringList cloudKeys(const QString &collection) const
    {
        QStringList keys;
        for (const Json &row : cloudRows(collection)) {
            QString key = row["local_id"].is_string() ? row["local_id"].get<QString>() : QString();
            if (collection == QLatin1String("Stocks")) {
                EXPECT_TRUE(key.startsWith(QStringLiteral("stock:"))) << key.toStdString();
                const QString sent = key;
                key = m_store.localIdFor(collection, row["id"].get<QString>()).value_or(key);
                EXPECT_EQ(StockSyncKeys(m_db->connection()).keyOf(key.toLongLong()), sent);
            }
            keys << key;
        }
        keys.sort();
        return keys;
    }

    // The cloud holds each local key of the fixture exactly once, and nothing else.
    void expectCloudEqualsLocal()
    {
        const QMap<QString, QStringList> expected = expectedKeys(m_db->connection());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(cloudKeys(it.key()), it.value()) << it.key().toStdString();
    }

    // The cloud record of a local row: by its "local_id", a stock row by the id map.
    [[nodiscard]] Json cloudRow(const QString &collection, const QString &localId) const
    {
        const std::optional<QString> paired = collection == QLatin1String("Stocks")
                                                  ? m_store.cloudIdFor(collection, localId)
                                                  : std::nullopt;
        for (const Json &row : cloudRows(collection)) {
            if (paired ? row["id"] == Json(*paired)
                       : row.value("local_id", Json()) == Json(localId))
                return row;
        }
        return Json();
    }

    [[nodiscard]] int flowCalls() const
    {
        const QString path =
            QStringLiteral("/flows/trigger/") + CloudSettings::fromBuild().migrationCompleteFlowId;
        return int(m_device->transport.requestsTo(path).size());
    }

    [[nodiscard]] int outboxSize() const
    {
        int total = 0;
        for (const int count : m_store.pendingCountByCollection())
            total += count;
        return total;
    }

    std::unique_ptr<PeerDevice> m_device;
    std::unique_ptr<PeerDevice> m_admin;
    QString m_tenantId;
    QString m_ownerId;
    std::optional<QString> m_activeBranch;
    std::shared_ptr<AppDatabase> m_db =
        std::make_shared<AppDatabase>(TestDatabase::openConnection());
    SyncDatabase m_syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore m_store{m_syncDb};
    BranchPriceStore m_prices{m_syncDb};
    std::unique_ptr<SyncService> m_sync;
    std::shared_ptr<SyncRecorder> m_recorder;
};

TEST_F(ProMigrationPeerTest, AFullMigrationLandsEveryRowAndMarksTheTenantMigrated)
{
    open("migration");
    // Left from an earlier try: stale records the cleanse must remove, and a deleted branch
    // that sorts before any other.
    (void)m_device->client.post("/items/Customers", {{"name", "Lama"}, {"local_id", "cus-x"}});
    (void)m_device->client.post("/items/Customers", {{"name", "Lama 2"}});
    const QString deletedBranch =
        m_device->client
            .post("/items/Branches", {{"name", "A Lama"}, {"is_deleted", true}})["data"]["id"]
            .get<QString>();
    // Whatever the tenant holds before: the stale rows, and an earlier test run's.
    QMap<QString, QSet<QString>> stale;
    for (const QString &collection : ProMigrationService::cleanseOrder()) {
        for (const Json &row : cloudRows(collection))
            stale[collection].insert(row["id"].get<QString>());
    }
    const QByteArray localBefore = contentOf(m_db->connection());
    const qsizetype sentBefore = m_device->transport.requests().size();

    std::unique_ptr<ProMigrationService> migration = service();
    const RunLog log = run(*migration);
    ASSERT_FALSE(log.error) << log.error->toStdString();
    ASSERT_EQ(log.steps.size(), 24);
    for (const MigrationStep &step : log.steps)
        EXPECT_EQ(step.status, MigrationStepStatus::Done)
            << step.label.toStdString() << ": " << step.error.value_or(QString()).toStdString();

    // The cleanse: per collection, children first, a page of at most 200 ids by a JSON filter,
    // then a batch delete of that page until the page comes back empty.
    const QList<HttpRequest> sent = m_device->transport.requests().mid(sentBefore);
    QStringList cleansed;
    QMap<QString, QSet<QString>> deleted;
    for (const HttpRequest &request : sent) {
        if (request.path == QLatin1String("/items/Branches"))
            break;
        const QString collection = request.path.section('/', 2);
        if (!ProMigrationService::cleanseOrder().contains(collection))
            continue; // the fresh look at the tenant record
        if (request.method == "GET") {
            EXPECT_EQ(queryValue(request, "limit"), QStringLiteral("200"));
            EXPECT_EQ(Json::parse(queryValue(request, "filter").toStdString()),
                      Json({{"subscription", {{"_eq", m_tenantId}}}}));
            if (cleansed.isEmpty() || cleansed.last() != collection)
                cleansed << collection;
        } else {
            EXPECT_EQ(request.method, "DELETE");
            EXPECT_EQ(cleansed.last(), collection);
            for (const Json &id : requestJson(request))
                deleted[collection].insert(id.get<QString>());
        }
    }
    EXPECT_EQ(cleansed, ProMigrationService::cleanseOrder());
    EXPECT_EQ(deleted, stale);
    EXPECT_TRUE(cloudRow("Customers", "cus-x").is_null());

    // "Cabang Utama" was made, not the deleted branch taken, and became the active branch.
    ASSERT_TRUE(m_activeBranch);
    EXPECT_NE(*m_activeBranch, deletedBranch);
    const Json branch =
        m_device->client.get(DirectusClient::path({"items", "Branches", *m_activeBranch}))["data"];
    EXPECT_EQ(branch["name"], "Cabang Utama");

    // One create per row whose key converts was queued before the first push.
    const QMap<QString, QStringList> keys = expectedKeys(m_db->connection());
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        EXPECT_EQ(log.queuedAfterSetup.value(it.key()), it.value().size())
            << it.key().toStdString();
    EXPECT_EQ(outboxSize(), 0);

    // The cloud holds exactly the fixture rows, converted.
    expectCloudEqualsLocal();
    const Json kopi = cloudRow("Products", "p-kopi");
    EXPECT_EQ(kopi["image"], "1b4e28ba-2fa1-11d2-883f-0016d3cca427");
    EXPECT_EQ(kopi["unit"], cloudRow("Units", "unit-pcs")["id"]); // none locally: "unit-pcs"
    EXPECT_EQ(kopi["category"], cloudRow("Categories", "cat-minum")["id"]);
    const Json gula = cloudRow("Products", "p-gula");
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-f-]{36}$"));
    ASSERT_TRUE(gula["image"].is_string());
    EXPECT_TRUE(uuid.match(gula["image"].get<QString>()).hasMatch()); // uploaded, then its id
    const Json files = m_device->client.get(
        QStringLiteral("/files"),
        {DirectusClient::filterParam({{"id", {{"_eq", gula["image"].get<std::string>()}}}}),
         {QStringLiteral("fields"), QStringLiteral("id,subscription")}})["data"];
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]["subscription"], Json(m_tenantId));
    EXPECT_TRUE(cloudRow("Products", "p-lama")["image"].is_null());
    EXPECT_EQ(cloudRow("Products", "p-lama")["is_deleted"], true);
    EXPECT_EQ(cloudRow("Items", "it-lama")["item_role"], "sellable");
    EXPECT_EQ(cloudRow("Items", "it-gula")["item_role"], "raw_material");
    EXPECT_EQ(cloudRow("Items", "it-gula")["stock_enabled"], false);
    EXPECT_DOUBLE_EQ(cloudRow("Items", "it-gula")["cost"].get<double>(), 2.75);
    const Json sale = cloudRow("Orders", "o-1");
    EXPECT_EQ(sale["branch"], Json(*m_activeBranch));
    EXPECT_EQ(sale["customer"], cloudRow("Customers", "cus-budi")["id"]);
    EXPECT_EQ(sale["total"], 36000);
    EXPECT_EQ(QDateTime::fromString(sale["created_at"].get<QString>(), Qt::ISODateWithMs)
                  .toSecsSinceEpoch(),
              1718000000);
    EXPECT_EQ(cloudRow("Orders", "o-batal")["is_deleted"], true);
    const Json movement = cloudRow("Stocks", "2");
    EXPECT_EQ(movement["orders"], sale["id"]);
    EXPECT_EQ(movement["qty"], -2);
    EXPECT_EQ(cloudRow("OrderItems", "oi-1")["orders"], sale["id"]);
    EXPECT_EQ(cloudRow("SettingPaymentMethods", "cash")["receipt_account"],
              cloudRow("Accounts", "acc-kas")["id"]);
    EXPECT_EQ(cloudRow("SettingGeneral", "receipt_footer")["value"], "Terima kasih 🙏");
    EXPECT_TRUE(cloudRow("SettingGeneral", "tax")["value"].is_null());

    // Progress: 0, 0.03 after the cleanse, 0.05 up to 0.90 while pushing, 0.97, then 1.
    EXPECT_EQ(log.fractions.first(), 0.0);
    EXPECT_TRUE(log.fractions.contains(0.03));
    EXPECT_TRUE(std::is_sorted(log.fractions.begin(), log.fractions.end()));
    const auto pushing =
        std::find_if(log.fractions.begin(), log.fractions.end(), [](double f) { return f > 0.03; });
    ASSERT_NE(pushing, log.fractions.end());
    EXPECT_DOUBLE_EQ(*pushing, 0.05);
    EXPECT_TRUE(std::any_of(log.fractions.begin(), log.fractions.end(),
                            [](double f) { return std::abs(f - 0.90) < 1e-9; }));
    EXPECT_EQ(log.fractions[log.fractions.size() - 2], 0.97);
    EXPECT_EQ(log.fractions.last(), 1.0);

    // Completed on the server once; the device's own data untouched.
    EXPECT_EQ(flowCalls(), 1);
    EXPECT_TRUE(tenantMigrated());
    EXPECT_EQ(contentOf(m_db->connection()), localBefore);

    // Once migrated, a run is refused before anything is deleted.
    const qsizetype sentBeforeRefusal = m_device->transport.requests().size();
    EXPECT_EQ(run(*service()).error, ProMigrationService::alreadyInCloudText);
    for (const HttpRequest &request : m_device->transport.requests().mid(sentBeforeRefusal))
        EXPECT_EQ(request.method, "GET");
    expectCloudEqualsLocal();

    // A second run (the flag put back, as after a partial run) ends with that run's local data:
    // the same branch, nothing twice.
    setTenantMigrated(false);
    m_db->connection().executeScript(
        QStringLiteral("INSERT INTO customers (id, name) VALUES ('cus-baru', 'Ani');"
                       "UPDATE customers SET name = 'Budi S.' WHERE id = 'cus-budi';"
                       "DELETE FROM order_items WHERE id = 'oi-batal';"));
    const QString firstBranch = *m_activeBranch;
    const RunLog again = run(*service());
    ASSERT_FALSE(again.error) << again.error->toStdString();
    EXPECT_TRUE(again.allDone());
    EXPECT_EQ(*m_activeBranch, firstBranch);
    expectCloudEqualsLocal();
    EXPECT_EQ(cloudRow("Customers", "cus-budi")["name"], "Budi S.");
    EXPECT_EQ(flowCalls(), 2);
    EXPECT_TRUE(tenantMigrated());
}

TEST_F(ProMigrationPeerTest, AFailedCleanseChangesNothingLocalAndARerunCompletes)
{
    open("migrationFault");
    // A first migration fills the cloud, so the next cleanse has a batch in every collection.
    ASSERT_TRUE(run(*service()).allDone());
    setTenantMigrated(false);
    const QString seededBranch = tenant("migrationFault")["branch"].get<QString>();
    EXPECT_EQ(m_activeBranch, seededBranch); // the tenant's live branch, none made

    const QByteArray localBefore = contentOf(m_db->connection());
    std::atomic<int> deletes = 0;
    m_device->transport.setHandler([&](const HttpRequest &request) {
        if (request.method == "DELETE" && ++deletes == 3)
            return jsonResponse(503, {{"errors", {{{"message", "Service Unavailable"}}}}});
        return m_device->curl.perform(request);
    });
    const RunLog failed = run(*service());
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.steps[0].status, MigrationStepStatus::Error);
    EXPECT_EQ(failed.steps[0].error, failed.error);
    EXPECT_EQ(failed.steps[1].status, MigrationStepStatus::Pending);
    EXPECT_EQ(deletes.load(), 3);
    EXPECT_EQ(failed.fractions.last(), 0.0);
    EXPECT_EQ(contentOf(m_db->connection()), localBefore);
    EXPECT_FALSE(tenantMigrated());

    // A queue that fails at its fifth write leaves nothing queued.
    m_device->transport.setHandler(
        [this](const HttpRequest &request) { return m_device->curl.perform(request); });
    const RunLog refused = run(*service(std::make_shared<FailingRecorder>(m_store, 5)));
    EXPECT_EQ(refused.error, QStringLiteral("Antrean penuh."));
    EXPECT_EQ(refused.steps[0].status, MigrationStepStatus::Done);
    EXPECT_EQ(refused.steps[1].status, MigrationStepStatus::Error);
    EXPECT_EQ(refused.steps[1].error, QStringLiteral("Antrean penuh."));
    EXPECT_EQ(outboxSize(), 0);
    EXPECT_EQ(contentOf(m_db->connection()), localBefore);

    const RunLog rerun = run(*service());
    ASSERT_FALSE(rerun.error) << rerun.error->toStdString();
    EXPECT_TRUE(rerun.allDone());
    expectCloudEqualsLocal();
    EXPECT_TRUE(tenantMigrated());
}

TEST_F(ProMigrationPeerTest, AnInterruptedPushResumesWithoutDuplicates)
{
    open("migrationResume");
    // The connection drops after half the collections went up: the answer to the next create
    // is lost after the server stored it, and nothing gets through from then on.
    const int half = int(ProMigrationService::collections().size() / 2);
    std::atomic<int> creates = 0;
    std::atomic<bool> down = false;
    m_device->transport.setHandler([&](const HttpRequest &request) {
        if (down)
            return offline();
        if (isCreate(request) && request.path != QLatin1String("/items/Branches")
            && ++creates > half) {
            (void)m_device->curl.perform(request);
            down = true;
            return offline();
        }
        return m_device->curl.perform(request);
    });
    std::unique_ptr<ProMigrationService> dropped = service();
    const RunLog interrupted = run(*dropped);
    dropped.reset();
    ASSERT_FALSE(interrupted.error) << interrupted.error->toStdString();
    ASSERT_TRUE(down);
    const MigrationStep &completion = interrupted.steps.last();
    EXPECT_EQ(completion.status, MigrationStepStatus::Error);
    EXPECT_EQ(completion.error, ProMigrationService::unfinishedText);
    EXPECT_EQ(interrupted.fractions.last(), 0.97);
    EXPECT_EQ(flowCalls(), 0);
    int failedSteps = 0;
    for (const MigrationStep &step : interrupted.steps.mid(2, 20))
        failedSteps += step.status == MigrationStepStatus::Error ? 1 : 0;
    EXPECT_GT(failedSteps, 0);
    // What did not go up still waits in the outbox.
    EXPECT_GT(outboxSize(), 0);

    // Back online, the waiting creates go up again without doubling the row whose answer was
    // lost: the cloud finds it by its local id.
    m_device->transport.setHandler(
        [this](const HttpRequest &request) { return m_device->curl.perform(request); });
    // Past the retry wait the failed sends were given.
    ScopedFixedClock clock(Clock::nowUnix() + 120);
    for (const ProMigrationService::Collection &c : ProMigrationService::collections()) {
        const CollectionPushResult result =
            m_sync->pushCollection(QString::fromLatin1(c.collection), {});
        EXPECT_EQ(result.pending, 0) << c.collection;
        EXPECT_EQ(result.failed, 0) << c.collection;
    }
    expectCloudEqualsLocal();
    EXPECT_FALSE(tenantMigrated());

    // A new run starts over and ends with each local key once, completed.
    const RunLog rerun = run(*service());
    ASSERT_FALSE(rerun.error) << rerun.error->toStdString();
    EXPECT_TRUE(rerun.allDone());
    expectCloudEqualsLocal();
    EXPECT_EQ(flowCalls(), 1);
    EXPECT_TRUE(tenantMigrated());
}

} // namespace

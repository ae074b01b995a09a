#include "data/sync/pro_migration_service.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "data/remote/directus_client.h"
#include "data/sync/sync_mappers.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>

const QString ProMigrationService::alreadyInCloudText =
    QStringLiteral("Data bisnis ini sudah berada di cloud. Migrasi tidak diperlukan.");
const QString ProMigrationService::busyText = QStringLiteral("Migrasi sedang berjalan.");
const QString ProMigrationService::unfinishedText =
    QStringLiteral("ada langkah belum tuntas — ulangi migrasi");

namespace {

constexpr int kCleansePage = 200;
constexpr int kCleanseRounds = 5000;

enum class Kind { Text, Int, IntZero, Real, Time, Flag, FlagTrue, Branch, UnitOrPcs, ItemRole };

struct Field
{
    const char *name;
    Kind kind;
};

struct TableFields
{
    const char *table;
    QList<Field> fields;
};

// The payload after "local_id", per table, in the order sent.
const QList<TableFields> &payloadFields()
{
    static const QList<TableFields> all = {
        {"accounts",
         {{"type", Kind::Text},
          {"subtype", Kind::Text},
          {"name", Kind::Text},
          {"description", Kind::Text},
          {"is_deleted", Kind::Flag},
          {"branch", Kind::Branch}}},
        {"measurement_units",
         {{"name", Kind::Text},
          {"symbol", Kind::Text},
          {"sort", Kind::IntZero},
          {"is_default", Kind::Flag},
          {"is_deleted", Kind::Flag}}},
        {"categories", {{"name", Kind::Text}, {"parent", Kind::Text}, {"is_deleted", Kind::Flag}}},
        {"customers", {{"name", Kind::Text}, {"phone", Kind::Text}, {"is_deleted", Kind::Flag}}},
        {"products",
         {{"name", Kind::Text},
          {"category", Kind::Text},
          {"type", Kind::Text},
          {"unit", Kind::UnitOrPcs},
          {"is_deleted", Kind::Flag}}},
        {"product_unit_conversions",
         {{"product", Kind::Text},
          {"unit", Kind::Text},
          {"factor", Kind::Int},
          {"is_deleted", Kind::Flag}}},
        {"items",
         {{"product", Kind::Text},
          {"type", Kind::Text},
          {"name", Kind::Text},
          {"cost", Kind::Real},
          {"price", Kind::Int},
          {"sku", Kind::Text},
          {"item_role", Kind::ItemRole},
          {"stock_enabled", Kind::FlagTrue},
          {"is_deleted", Kind::Flag}}},
        {"production_recipes",
         {{"item", Kind::Text},
          {"mode", Kind::Text},
          {"auto_update_cost", Kind::Flag},
          {"is_active", Kind::FlagTrue},
          {"is_deleted", Kind::Flag}}},
        {"production_recipe_items",
         {{"recipe", Kind::Text},
          {"material_item", Kind::Text},
          {"qty", Kind::Int},
          {"is_deleted", Kind::Flag}}},
        {"stock_cards",
         {{"number", Kind::Text},
          {"title", Kind::Text},
          {"created_at", Kind::Time},
          {"is_deleted", Kind::Flag},
          {"branch", Kind::Branch}}},
        {"stocks",
         {{"item", Kind::Text},
          {"stock_card", Kind::Text},
          {"type", Kind::Text},
          {"qty", Kind::Int},
          {"stock", Kind::Int},
          {"unit", Kind::Text},
          {"source_qty", Kind::Int},
          {"conversion_factor", Kind::Int},
          {"orders", Kind::Text},
          {"production", Kind::Text},
          {"created_at", Kind::Time},
          {"note", Kind::Text},
          {"is_deleted", Kind::Flag},
          {"branch", Kind::Branch}}},
        {"orders",
         {{"number", Kind::Text},
          {"customer", Kind::Text},
          {"subtotal", Kind::Int},
          {"discount_type", Kind::Text},
          {"discount_percentage", Kind::Int},
          {"discount_amount", Kind::Int},
          {"additional_cost_type", Kind::Text},
          {"additional_cost_percentage", Kind::Int},
          {"additional_cost_amount", Kind::Int},
          {"order_type", Kind::Text},
          {"tax_percentage", Kind::Int},
          {"tax_amount", Kind::Int},
          {"service_charge_percentage", Kind::Int},
          {"service_charge_amount", Kind::Int},
          {"total", Kind::Int},
          {"payment_method", Kind::Text},
          {"payment_amount", Kind::Int},
          {"payment_note", Kind::Text},
          {"note", Kind::Text},
          {"status", Kind::Text},
          {"created_at", Kind::Time},
          {"is_deleted", Kind::Flag},
          {"branch", Kind::Branch}}},
        {"productions",
         {{"number", Kind::Text},
          {"item", Kind::Text},
          {"mode", Kind::Text},
          {"qty", Kind::Int},
          {"total_cost", Kind::Int},
          {"unit_cost", Kind::Int},
          {"previous_cost", Kind::Int},
          {"cost_auto_updated", Kind::Flag},
          {"status", Kind::Text},
          {"orders", Kind::Text},
          {"note", Kind::Text},
          {"created_at", Kind::Time},
          {"is_deleted", Kind::Flag},
          {"branch", Kind::Branch}}},
        {"production_materials",
         {{"production", Kind::Text},
          {"material_item", Kind::Text},
          {"qty", Kind::Int},
          {"unit_cost", Kind::Int},
          {"total_cost", Kind::Int},
          {"is_deleted", Kind::Flag},
          {"branch", Kind::Branch}}},
        {"order_items",
         {{"orders", Kind::Text},
          {"product", Kind::Text},
          {"item", Kind::Text},
          {"cost", Kind::Int},
          {"price", Kind::Int},
          {"qty", Kind::Int},
          {"total_cost", Kind::Int},
          {"subtotal", Kind::Int},
          {"note", Kind::Text},
          {"is_deleted", Kind::Flag},
          {"branch", Kind::Branch}}},
        {"purchase",
         {{"number", Kind::Text},
          {"supplier_name", Kind::Text},
          {"supplier_phone", Kind::Text},
          {"total", Kind::Int},
          {"status", Kind::Text},
          {"pay_from_account", Kind::Text},
          {"created_at", Kind::Time},
          {"is_deleted", Kind::Flag},
          {"branch", Kind::Branch}}},
        {"purchase_items",
         {{"purchase", Kind::Text},
          {"product", Kind::Text},
          {"item", Kind::Text},
          {"price", Kind::Int},
          {"qty", Kind::Int},
          {"unit", Kind::Text},
          {"conversion_factor", Kind::Int},
          {"base_qty", Kind::Int},
          {"subtotal", Kind::Int},
          {"is_deleted", Kind::Flag},
          {"branch", Kind::Branch}}},
        {"account_statements",
         {{"number", Kind::Text},
          {"type", Kind::Text},
          {"account", Kind::Text},
          {"amount", Kind::Int},
          {"created_at", Kind::Time},
          {"entity", Kind::Text},
          {"entity_id", Kind::Text},
          {"description", Kind::Text},
          {"attachment", Kind::Text},
          {"is_deleted", Kind::Flag},
          {"branch", Kind::Branch}}},
        {"setting_general", {{"value", Kind::Text}}},
        {"setting_payment_methods",
         {{"label", Kind::Text},
          {"type", Kind::Text},
          {"status", Kind::Text},
          {"receipt_account", Kind::Text},
          {"is_deleted", Kind::Flag}}},
    };
    return all;
}

Json orNull(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

template<typename T>
Json orNull(const std::optional<T> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

QString errorText(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->userText();
    return QString::fromUtf8(error.what());
}

QString jsonIdText(const Json &record)
{
    if (!record.is_object() || !record.contains("id"))
        return {};
    const Json &id = record["id"];
    if (id.is_string())
        return QString::fromStdString(id.get<std::string>()).trimmed();
    if (id.is_number_integer())
        return QString::number(id.get<qint64>());
    return {};
}

std::atomic<bool> g_running{false};

// Holds the process-wide running flag; a second run while one is going is refused.
class RunningGuard
{
public:
    explicit RunningGuard(std::atomic<bool> &flag)
        : m_flag(flag)
    {
        bool expected = false;
        if (!m_flag.compare_exchange_strong(expected, true))
            throw AppException(ProMigrationService::busyText);
    }
    ~RunningGuard() { m_flag.store(false); }
    RunningGuard(const RunningGuard &) = delete;
    RunningGuard &operator=(const RunningGuard &) = delete;

private:
    std::atomic<bool> &m_flag;
};

} // namespace

bool ProMigrationService::isRunning()
{
    return g_running.load();
}

ProMigrationService::ProMigrationService(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{}

const QList<ProMigrationService::Collection> &ProMigrationService::collections()
{
    static const QList<Collection> all = {
        {"accounts", "Accounts", "Akun keuangan"},
        {"measurement_units", "Units", "Satuan"},
        {"categories", "Categories", "Kategori"},
        {"customers", "Customers", "Pelanggan"},
        {"products", "Products", "Produk"},
        {"product_unit_conversions", "ProductUnitConversions", "Konversi satuan produk"},
        {"items", "Items", "Item/varian produk"},
        {"production_recipes", "ProductionRecipes", "Resep produksi"},
        {"production_recipe_items", "ProductionRecipeItems", "Bahan baku resep"},
        {"stock_cards", "StockCards", "Kartu stok"},
        {"orders", "Orders", "Transaksi penjualan"},
        {"productions", "Productions", "Transaksi produksi"},
        {"production_materials", "ProductionMaterials", "Pemakaian bahan produksi"},
        {"stocks", "Stocks", "Pergerakan stok"},
        {"order_items", "OrderItems", "Item transaksi"},
        {"purchase", "Purchase", "Pembelian"},
        {"purchase_items", "PurchaseItems", "Item pembelian"},
        {"account_statements", "AccountStatements", "Mutasi keuangan"},
        {"setting_general", "SettingGeneral", "Pengaturan umum"},
        {"setting_payment_methods", "SettingPaymentMethods", "Metode pembayaran"},
    };
    return all;
}

const QStringList &ProMigrationService::cleanseOrder()
{
    static const QStringList order = {
        QStringLiteral("SettingPaymentMethods"),
        QStringLiteral("AccountStatements"),
        QStringLiteral("OrderItems"),
        QStringLiteral("Stocks"),
        QStringLiteral("ProductionMaterials"),
        QStringLiteral("Productions"),
        QStringLiteral("PurchaseItems"),
        QStringLiteral("ProductionRecipeItems"),
        QStringLiteral("ProductUnitConversions"),
        QStringLiteral("Orders"),
        QStringLiteral("Purchase"),
        QStringLiteral("StockCards"),
        QStringLiteral("ProductionRecipes"),
        QStringLiteral("Items"),
        QStringLiteral("Products"),
        QStringLiteral("Units"),
        QStringLiteral("Categories"),
        QStringLiteral("Customers"),
        QStringLiteral("Accounts"),
        QStringLiteral("SettingGeneral"),
    };
    return order;
}

QList<MigrationStep> ProMigrationService::initialSteps()
{
    QList<MigrationStep> steps;
    steps << MigrationStep{QStringLiteral("Pembersihan data lama"), MigrationStepStatus::Pending,
                           std::nullopt}
          << MigrationStep{QStringLiteral("Inisiasi"), MigrationStepStatus::Pending, std::nullopt};
    for (const Collection &c : collections())
        steps << MigrationStep{QStringLiteral("Migrasi ") + QString::fromUtf8(c.label),
                               MigrationStepStatus::Pending, std::nullopt};
    steps << MigrationStep{QStringLiteral("Sinkronisasi cloud"), MigrationStepStatus::Pending,
                           std::nullopt}
          << MigrationStep{QStringLiteral("Finalisasi"), MigrationStepStatus::Pending,
                           std::nullopt};
    return steps;
}

double ProMigrationService::fraction(const Counters &counters)
{
    if (!counters.seeded)
        return counters.cleansed ? 0.03 : 0.0;
    if (counters.finished)
        return 1.0;
    if (counters.synced)
        return 0.97;
    const double ratio =
        counters.total <= 0 ? 1.0 : double(counters.pushed) / double(counters.total);
    return std::clamp(0.05 + 0.85 * ratio, 0.0, 0.95);
}

std::optional<QString> ProMigrationService::s(const SqlValue &value)
{
    if (value.isNull())
        return std::nullopt;
    const QString text = value.toText();
    if (text.isEmpty() || text == QLatin1String("null"))
        return std::nullopt;
    return text;
}

std::optional<qint64> ProMigrationService::i(const SqlValue &value)
{
    switch (value.type()) {
    case SqlValue::Type::Null:
        return std::nullopt;
    case SqlValue::Type::Integer:
        return value.toInt();
    case SqlValue::Type::Real: {
        const double real = value.toDouble();
        if (!std::isfinite(real))
            return std::nullopt;
        return qint64(std::trunc(real));
    }
    case SqlValue::Type::Text: {
        bool ok = false;
        const qint64 parsed = value.toText().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<double> ProMigrationService::d(const SqlValue &value)
{
    switch (value.type()) {
    case SqlValue::Type::Null:
        return std::nullopt;
    case SqlValue::Type::Integer:
    case SqlValue::Type::Real:
        return value.toDouble();
    case SqlValue::Type::Text: {
        bool ok = false;
        const double parsed = value.toText().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(parsed) : std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<QString> ProMigrationService::iso(const SqlValue &value)
{
    const std::optional<qint64> seconds = i(value);
    if (!seconds)
        return std::nullopt;
    return SyncMappers::unixToIso(*seconds);
}

bool ProMigrationService::b(const SqlValue &value, bool fallback)
{
    switch (value.type()) {
    case SqlValue::Type::Null:
        return fallback;
    case SqlValue::Type::Integer:
        return value.toInt() != 0;
    case SqlValue::Type::Real:
        return value.toDouble() != 0.0;
    case SqlValue::Type::Text:
        break;
    }
    const QString text = value.toText().trimmed().toLower();
    if (text == QLatin1String("1") || text == QLatin1String("true"))
        return true;
    if (text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("false")
        || text == QLatin1String("null"))
        return false;
    return fallback;
}

void ProMigrationService::img(const SqlValue &value, Json &payload)
{
    static const QRegularExpression uuidRe(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    if (value.isNull())
        return;
    const QString text = value.toText();
    if (text.isEmpty())
        return;
    if (uuidRe.match(text).hasMatch())
        payload["image"] = text.toStdString();
    else
        payload["_image_b64"] = text.toStdString();
}

std::optional<std::pair<QString, Json>>
ProMigrationService::rowPayload(const QString &table, const ResultRow &row, const QString &branch)
{
    const bool settings = table == QLatin1String("setting_general")
                          || table == QLatin1String("setting_payment_methods");
    std::optional<QString> key;
    if (settings) {
        key = s(row.value(QStringLiteral("name")));
    } else if (table == QLatin1String("stocks")) {
        const std::optional<qint64> id = i(row.value(QStringLiteral("id")));
        if (id)
            key = QString::number(*id);
    } else {
        key = s(row.value(QStringLiteral("id")));
    }
    if (!key)
        return std::nullopt;

    const auto found = std::find_if(payloadFields().begin(), payloadFields().end(),
                                    [&](const TableFields &t) { return table == t.table; });
    if (found == payloadFields().end())
        return std::nullopt;

    Json payload = Json::object();
    payload["local_id"] = key->toStdString();
    if (settings)
        payload["name"] = key->toStdString();
    for (const Field &field : found->fields) {
        const SqlValue value = row.value(QString::fromLatin1(field.name));
        Json &out = payload[field.name];
        switch (field.kind) {
        case Kind::Text:
            out = orNull(s(value));
            break;
        case Kind::Int:
            out = orNull(i(value));
            break;
        case Kind::IntZero:
            out = i(value).value_or(0);
            break;
        case Kind::Real:
            out = orNull(d(value));
            break;
        case Kind::Time:
            out = orNull(iso(value));
            break;
        case Kind::Flag:
            out = b(value);
            break;
        case Kind::FlagTrue:
            out = b(value, true);
            break;
        case Kind::Branch:
            out = branch.toStdString();
            break;
        case Kind::UnitOrPcs:
            out = s(value).value_or(QStringLiteral("unit-pcs")).toStdString();
            break;
        case Kind::ItemRole:
            out = s(value) == QStringLiteral("raw_material") ? "raw_material" : "sellable";
            break;
        }
    }
    if (table == QLatin1String("products"))
        img(row.value(QStringLiteral("image")), payload);
    return std::pair{*key, payload};
}

void ProMigrationService::migrate(const Progress &progress, SyncService &sync)
{
    RunningGuard running(g_running);

    // A tenant already in the cloud would lose what it wrote there since: refuse before
    // anything is deleted.
    if (m_deps.cloudDirect || (m_deps.tenantMigrated && m_deps.tenantMigrated()))
        throw AppException(alreadyInCloudText);

    QList<MigrationStep> steps = initialSteps();
    Counters counters;
    const auto report = [&] {
        if (!progress)
            return;
        // A copy of its own: a list sharing our buffer would see the steps change through the
        // references held below while another thread reads it.
        QList<MigrationStep> snapshot = steps;
        snapshot.detach();
        progress(snapshot, fraction(counters));
    };
    // Steps change only through a fresh index: the list a report handed out may share its
    // buffer, and a reference kept across a report would write into the receiver's copy.
    const auto set = [&](qsizetype index, MigrationStepStatus status,
                         std::optional<QString> error = std::nullopt) {
        MigrationStep &step = steps[index];
        step.status = status;
        if (error)
            step.error = std::move(error);
    };
    const auto fail = [&](qsizetype index, const std::exception &error) {
        set(index, MigrationStepStatus::Error, errorText(error));
    };
    const qsizetype cleanse = 0;
    const qsizetype setup = 1;
    const qsizetype firstPush = 2;
    const qsizetype markSynced = steps.size() - 2;
    const qsizetype completion = steps.size() - 1;
    report();

    set(cleanse, MigrationStepStatus::Running);
    report();
    try {
        cleanseCloud();
        // Writes stored here but not queued join the outbox first: those of other collections
        // are kept below, and none is queued again once the outbox is emptied.
        sync.repairUnqueuedWrites();
        // Offline writes of the collections the migration does not refill stay queued.
        QStringList migrated;
        for (const Collection &entry : collections())
            migrated << QString::fromUtf8(entry.collection);
        m_deps.store->clearAllSyncData(migrated);
        sync.forgetKeptWrites(migrated);
    } catch (const std::exception &error) {
        fail(cleanse, error);
        report();
        throw;
    }
    set(cleanse, MigrationStepStatus::Done);
    counters.cleansed = true;
    report();

    set(setup, MigrationStepStatus::Running);
    report();
    try {
        const QString branch = ensureDefaultBranch();
        if (m_deps.setActiveBranch)
            m_deps.setActiveBranch(branch);
        seedAll(branch);
        m_deps.store->setMigrationState(QStringLiteral("pro_migration"));
    } catch (const std::exception &error) {
        fail(setup, error);
        report();
        throw;
    }
    set(setup, MigrationStepStatus::Done);
    counters.seeded = true;

    const QMap<QString, int> waiting = m_deps.store->pendingCountByCollection();
    // The kept writes of other collections are not pushed here, so they are not counted.
    for (const Collection &entry : collections())
        counters.total += waiting.value(QString::fromUtf8(entry.collection));
    report();

    for (qsizetype index = 0; index < collections().size(); ++index) {
        const qsizetype step = firstPush + index;
        const QString collection = QString::fromUtf8(collections().at(index).collection);
        if (waiting.value(collection) == 0) {
            set(step, MigrationStepStatus::Done);
            report();
            continue;
        }
        set(step, MigrationStepStatus::Running);
        report();
        try {
            const CollectionPushResult result = sync.pushCollection(collection, [&] {
                ++counters.pushed;
                report();
            });
            if (result.pending != 0) {
                QString text = QStringLiteral("tertunda ") + QString::number(result.pending);
                if (result.failed >= 1)
                    text += QStringLiteral(", gagal ") + QString::number(result.failed);
                set(step, MigrationStepStatus::Error, text);
            } else {
                set(step, MigrationStepStatus::Done);
            }
        } catch (const std::exception &error) {
            fail(step, error);
        }
        report();
    }

    set(markSynced, MigrationStepStatus::Running);
    report();
    try {
        sync.markSyncedWithoutPull();
        set(markSynced, MigrationStepStatus::Done);
    } catch (const std::exception &error) {
        fail(markSynced, error);
    }
    counters.synced = true;
    report();

    set(completion, MigrationStepStatus::Running);
    report();
    const bool allDone = std::all_of(steps.cbegin(), steps.cend() - 1, [](const MigrationStep &st) {
        return st.status == MigrationStepStatus::Done;
    });
    if (!allDone) {
        set(completion, MigrationStepStatus::Error, unfinishedText);
    } else {
        try {
            completeMigration();
            set(completion, MigrationStepStatus::Done);
            counters.finished = true;
        } catch (const std::exception &error) {
            fail(completion, error);
        }
    }
    report();
}

void ProMigrationService::cleanseCloud()
{
    DirectusClient &client = *m_deps.client;
    const Json filter = {{"subscription", {{"_eq", m_deps.tenantId.toStdString()}}}};
    for (const QString &collection : cleanseOrder()) {
        const QString path = DirectusClient::path({QStringLiteral("items"), collection});
        for (int round = 0; round < kCleanseRounds; ++round) {
            const Json answer =
                client.get(path, {DirectusClient::filterParam(filter),
                                  {QStringLiteral("fields"), QStringLiteral("id")},
                                  {QStringLiteral("limit"), QString::number(kCleansePage)}});
            Json ids = Json::array();
            if (answer.is_object() && answer.contains("data") && answer["data"].is_array()) {
                for (const Json &record : answer["data"]) {
                    if (record.is_object() && record.contains("id") && !record["id"].is_null())
                        ids.push_back(record["id"]);
                }
            }
            if (ids.empty())
                break;
            (void)client.removeBatch(path, ids);
        }
    }
}

QString ProMigrationService::ensureDefaultBranch()
{
    DirectusClient &client = *m_deps.client;
    const QString path =
        DirectusClient::path({QStringLiteral("items"), QStringLiteral("Branches")});
    // Only the tenant's live branches: a deleted one would hide every migrated row.
    const Json filter = {{"_and",
                          {{{"subscription", {{"_eq", m_deps.tenantId.toStdString()}}}},
                           {{"is_deleted", {{"_eq", false}}}}}}};
    const Json answer = client.get(path, {DirectusClient::filterParam(filter),
                                          {QStringLiteral("fields"), QStringLiteral("id,name")},
                                          {QStringLiteral("sort"), QStringLiteral("name")},
                                          {QStringLiteral("limit"), QStringLiteral("-1")}});
    const Json none = Json::array();
    const Json &records = answer.is_object() && answer.contains("data") && answer["data"].is_array()
                              ? answer["data"]
                              : none;
    if (!records.empty()) {
        const Json *chosen = &records.front();
        for (const Json &record : records) {
            if (record.is_object() && record.contains("name") && record["name"].is_string()
                && QString::fromStdString(record["name"].get<std::string>()).trimmed().toLower()
                       == QLatin1String("cabang utama")) {
                chosen = &record;
                break;
            }
        }
        const QString id = jsonIdText(*chosen);
        if (id.isEmpty())
            throw AppException(QStringLiteral("ID cabang pertama tidak valid."));
        return id;
    }
    const Json created = client.post(path, {{"name", "Cabang Utama"}});
    const QString id =
        created.is_object() && created.contains("data") ? jsonIdText(created["data"]) : QString();
    if (id.isEmpty())
        throw AppException(QStringLiteral("Cabang Utama gagal dibuat. Migrasi dibatalkan."));
    return id;
}

void ProMigrationService::seedAll(const QString &branch)
{
    m_deps.store->transaction([&] { seedRows(branch); });
}

void ProMigrationService::seedRows(const QString &branch)
{
    DatabaseConnection &db = m_deps.db->connection();
    for (const Collection &c : collections()) {
        const QString table = QString::fromLatin1(c.table);
        const QString collection = QString::fromLatin1(c.collection);
        // The table names are this file's constants, never outside input.
        const QList<ResultRow> rows = db.select(QStringLiteral("SELECT * FROM ") + table);
        for (const ResultRow &row : rows) {
            const std::optional<std::pair<QString, Json>> entry = rowPayload(table, row, branch);
            if (!entry)
                continue;
            m_deps.recorder->enqueue(collection, entry->first, QStringLiteral("create"), branch,
                                     entry->second);
        }
    }
}

void ProMigrationService::completeMigration()
{
    if (m_deps.completionFlowId.isEmpty())
        throw AppException(QStringLiteral("Alur penyelesaian migrasi belum diatur."));
    (void)m_deps.client->post(
        DirectusClient::path(
            {QStringLiteral("flows"), QStringLiteral("trigger"), m_deps.completionFlowId}),
        Json::object());
}

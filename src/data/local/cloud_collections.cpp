#include "data/local/cloud_collections.h"

#include <QStringList>

#include <array>
#include <stdexcept>

namespace cloud_declarations {

using T = CloudType;
using R = CloudRead;

// A field kept in the local column of the same name.
constexpr CloudField keep(const char *name, CloudType type, CloudRead read)
{
    return {name, type, nullptr, Requested, name, read, nullptr, nullptr};
}

// A link to a row of another collection, kept in the local column of the same name. Links to
// mirrored collections are translated between cloud and local ids.
constexpr CloudField link(const char *name, const char *related, CloudRead read)
{
    return {name, T::Uuid, related, Requested, name, read, nullptr, nullptr};
}

// A field only the server uses: neither read nor kept here.
constexpr CloudField server(const char *name, CloudType type)
{
    return {name, type, nullptr, 0, nullptr, R::None, nullptr, nullptr};
}

constexpr CloudField costOnly(CloudField field)
{
    field.flags |= CostOnly;
    return field;
}

constexpr CloudField orElse(CloudField field, const char *fallback, const char *choices = nullptr)
{
    field.fallback = fallback;
    field.choices = choices;
    return field;
}

constexpr CloudField keptAs(CloudField field, const char *column)
{
    field.column = column;
    return field;
}

constexpr CloudField unread(CloudField field)
{
    field.flags &= ~unsigned(Requested);
    return field;
}

constexpr CloudField kIsDeleted = keep("is_deleted", T::Boolean, R::Bool);

constexpr std::array accounts = {
    keep("type", T::String, R::Text),
    keep("subtype", T::String, R::Text),
    keep("name", T::String, R::Text),
    keep("description", T::Text, R::Text),
    kIsDeleted,
};

constexpr std::array units = {
    keep("name", T::String, R::TextOrEmpty),
    keep("symbol", T::String, R::Text),
    keep("sort", T::Integer, R::Whole),
    keep("is_default", T::Boolean, R::Bool),
    kIsDeleted,
};

constexpr std::array categories = {
    keep("name", T::String, R::TextOrEmpty),
    link("parent", "Categories", R::Text),
    kIsDeleted,
};

constexpr std::array customers = {
    keep("name", T::String, R::TextOrEmpty),
    keep("phone", T::String, R::Text),
    kIsDeleted,
};

constexpr std::array suppliers = {
    keep("name", T::String, R::TextOrEmpty), keep("phone", T::String, R::Text),
    keep("email", T::String, R::Text),       keep("address", T::Text, R::Text),
    keep("website", T::String, R::Text),     kIsDeleted,
};

constexpr std::array diningTables = {
    // A server branch id, never translated.
    link("branch", "Branches", R::Text),
    keep("name", T::String, R::TextOrEmpty),
    keep("area", T::String, R::Text),
    keep("capacity", T::Integer, R::TruncatedOrNull),
    keep("sort", T::Integer, R::TruncatedOrZero),
    kIsDeleted,
    server("unique_key", T::String),
    server("self_order_enabled", T::Boolean),
    server("self_order_token_hint", T::String),
    server("self_order_token_rotated_at", T::Timestamp),
    server("self_order_token_digest", T::String),
};

constexpr std::array products = {
    keep("name", T::String, R::TextOrEmpty),
    link("category", "Categories", R::Text),
    keep("type", T::String, R::Text),
    keep("image", T::String, R::Text),
    // The default unit of the seed data stands in for one not on this device.
    orElse(link("unit", "Units", R::NonEmptyTextOr), "unit-pcs"),
    kIsDeleted,
};

constexpr std::array productUnitConversions = {
    link("product", "Products", R::TextOrEmpty),
    link("unit", "Units", R::TextOrEmpty),
    keep("factor", T::Integer, R::Whole),
    kIsDeleted,
};

constexpr std::array items = {
    link("product", "Products", R::TextOrEmpty),
    keep("type", T::String, R::Text),
    keep("name", T::String, R::Text),
    costOnly(keep("cost", T::Float, R::Real)),
    keep("price", T::BigInteger, R::WholeOrNull),
    keep("sku", T::String, R::Text),
    orElse(keep("item_role", T::String, R::TextChoice), "sellable", "raw_material"),
    keep("stock_enabled", T::Boolean, R::BoolOrTrue),
    kIsDeleted,
    // cart_qty belongs to this device.
};

// Kept in the sync database by its own source, not in a table of the main database.
constexpr std::array branchItemPrice = {
    keptAs(link("branch", "Branches", R::None), nullptr),
    keptAs(link("item", "Items", R::None), nullptr),
    keptAs(keep("price", T::BigInteger, R::None), nullptr),
    costOnly(keptAs(keep("cost", T::Float, R::None), nullptr)),
    keptAs(kIsDeleted, nullptr),
};

constexpr std::array productionRecipes = {
    link("item", "Items", R::TextOrEmpty),
    keep("mode", T::String, R::TextOrEmpty),
    keep("auto_update_cost", T::Boolean, R::BoolOrFalse),
    keep("is_active", T::Boolean, R::BoolOrTrue),
    kIsDeleted,
};

constexpr std::array productionRecipeItems = {
    link("recipe", "ProductionRecipes", R::TextOrEmpty),
    link("material_item", "Items", R::TextOrEmpty),
    keep("qty", T::Integer, R::Whole),
    kIsDeleted,
};

constexpr std::array stockCards = {
    keep("number", T::String, R::TextOrEmpty),
    keep("title", T::String, R::Text),
    keep("created_at", T::Timestamp, R::TimeOrNull),
    kIsDeleted,
};

// The jobs flow answers whole rows: these three request no field list.
constexpr std::array jobStatuses = {
    unread(keep("name", T::String, R::TextOrEmpty)),
    unread(keep("sort", T::Integer, R::IntegerTextOrZero)),
    unread(keep("color", T::String, R::Text)),
    unread(keep("is_final", T::Boolean, R::Bool)),
    unread(keep("notify", T::Boolean, R::Bool)),
    unread(kIsDeleted),
};

constexpr std::array orders = {
    keep("number", T::String, R::TextOrEmpty),
    link("customer", "Customers", R::Text),
    keep("subtotal", T::BigInteger, R::Whole),
    keep("discount_type", T::String, R::Text),
    keep("discount_description", T::Text, R::Text),
    keep("discount_percentage", T::Integer, R::WholeOrNull),
    keep("discount_amount", T::BigInteger, R::WholeOrNull),
    keep("additional_cost_type", T::String, R::Text),
    keep("additional_cost_description", T::Text, R::Text),
    keep("additional_cost_percentage", T::Integer, R::WholeOrNull),
    keep("additional_cost_amount", T::BigInteger, R::WholeOrNull),
    keep("order_type", T::String, R::Text),
    keep("tax_percentage", T::Integer, R::WholeOrNull),
    keep("tax_amount", T::BigInteger, R::WholeOrNull),
    keep("service_charge_percentage", T::Integer, R::WholeOrNull),
    keep("service_charge_amount", T::BigInteger, R::WholeOrNull),
    keep("total", T::BigInteger, R::Whole),
    keep("payment_method", T::String, R::Text),
    keep("payment_amount", T::BigInteger, R::WholeOrNull),
    keep("payment_note", T::Text, R::Text),
    keep("note", T::Text, R::Text),
    keep("status", T::String, R::Text),
    keep("created_at", T::Timestamp, R::TimeOrNull),
    link("branch", "Branches", R::Text),
    link("dining_table", "DiningTables", R::Text),
    kIsDeleted,
    link("job_status", "JobStatuses", R::Text),
    keep("promised_at", T::Timestamp, R::TimeOrNull),
    keep("loyalty_account", T::String, R::Text),
    keep("loyalty_program", T::String, R::Text),
    keep("loyalty_program_version", T::Integer, R::WholeOrNull),
    keep("loyalty_earned", T::Integer, R::WholeOrNull),
    keep("loyalty_redeemed", T::Integer, R::WholeOrNull),
    keep("loyalty_discount_amount", T::BigInteger, R::WholeOrNull),
    keep("loyalty_state", T::String, R::Text),
    keep("loyalty_reason", T::Text, R::Text),
    // Self-orders and the one held order per dining table are the server's business.
    server("source", T::String),
    server("incoming_at", T::Timestamp),
    server("self_order_customer_name", T::String),
    server("self_order_customer_phone", T::String),
    server("self_order_customer_email", T::String),
    server("self_order_rejection_reason", T::Text),
    server("self_order_payment_mode", T::String),
    server("self_order_payment_status", T::String),
    server("dining_table_claim_key", T::String),
};

constexpr std::array jobStatusLogs = {
    unread(link("orders", "Orders", R::TextOrEmpty)),
    unread(link("status_from", "JobStatuses", R::Text)),
    unread(link("status_to", "JobStatuses", R::TextOrEmpty)),
    unread(keep("at", T::Timestamp, R::Time)),
    unread(keep("by_user", T::String, R::Text)),
    unread(orElse(keep("by_user_name", T::String, R::TextOr), "Pengguna")),
    unread(keep("note", T::Text, R::Text)),
    // The log has no deleted flag.
};

constexpr std::array orderAttachments = {
    unread(link("orders", "Orders", R::TextOrEmpty)),
    unread(link("job_status_log", "JobStatusLogs", R::Text)),
    unread(orElse(keep("kind", T::String, R::TextOr), "photo")),
    // Not translated: a file of the server's file store.
    unread(keptAs(link("file", "directus_files", R::Text), "cloud_file_id")),
    // Chooses the stored file's extension only.
    server("mime_type", T::String),
    unread(keep("caption", T::Text, R::Text)),
    unread(keep("created_at", T::Timestamp, R::Time)),
    unread(kIsDeleted),
};

constexpr std::array productions = {
    keep("number", T::String, R::TextOrEmpty),
    link("item", "Items", R::TextOrEmpty),
    keep("mode", T::String, R::TextOrEmpty),
    keep("qty", T::Integer, R::Whole),
    costOnly(keep("total_cost", T::BigInteger, R::WholeOrNull)),
    costOnly(keep("unit_cost", T::BigInteger, R::WholeOrNull)),
    costOnly(keep("previous_cost", T::BigInteger, R::WholeOrNull)),
    keep("cost_auto_updated", T::Boolean, R::BoolOrFalse),
    orElse(keep("status", T::String, R::TextOr), "Completed"),
    link("orders", "Orders", R::Text),
    link("branch", "Branches", R::Text),
    keep("note", T::Text, R::Text),
    keep("created_at", T::Timestamp, R::Time),
    kIsDeleted,
};

constexpr std::array productionMaterials = {
    link("production", "Productions", R::TextOrEmpty),
    link("material_item", "Items", R::TextOrEmpty),
    keep("qty", T::Integer, R::Whole),
    costOnly(keep("unit_cost", T::BigInteger, R::Whole)),
    costOnly(keep("total_cost", T::BigInteger, R::Whole)),
    kIsDeleted,
};

constexpr std::array stocks = {
    link("item", "Items", R::TextOrEmpty),
    link("stock_card", "StockCards", R::Text),
    keep("type", T::String, R::TextOrEmpty),
    keep("qty", T::Integer, R::Whole),
    keep("stock", T::Integer, R::Whole),
    link("unit", "Units", R::Text),
    keep("source_qty", T::Integer, R::WholeOrNull),
    keep("conversion_factor", T::Integer, R::WholeOrNull),
    link("orders", "Orders", R::Text),
    link("production", "Productions", R::Text),
    keep("note", T::Text, R::Text),
    keep("created_at", T::Timestamp, R::Time),
    kIsDeleted,
    // The server may expand the branch into its row.
    link("branch", "Branches", R::RefId),
};

constexpr std::array orderItems = {
    link("orders", "Orders", R::Text),
    link("product", "Products", R::Text),
    link("item", "Items", R::Text),
    costOnly(keep("cost", T::BigInteger, R::WholeOrNull)),
    keep("price", T::BigInteger, R::WholeOrNull),
    keep("qty", T::Integer, R::WholeOrNull),
    costOnly(keep("total_cost", T::BigInteger, R::WholeOrNull)),
    keep("subtotal", T::BigInteger, R::WholeOrNull),
    keep("note", T::Text, R::Text),
    kIsDeleted,
};

constexpr std::array purchase = {
    keep("number", T::String, R::TextOrEmpty),
    keep("supplier_name", T::String, R::TextOrEmpty),
    keep("supplier_phone", T::String, R::Text),
    link("supplier", "Suppliers", R::Text),
    keep("total", T::BigInteger, R::WholeOrNull),
    keep("status", T::String, R::TextOrEmpty),
    link("pay_from_account", "Accounts", R::Text),
    keep("created_at", T::Timestamp, R::Time),
    kIsDeleted,
    // Absent is false here, not the column's default.
    keep("stock_adjustment", T::Boolean, R::Bool),
    orElse(keep("cost_adjustment", T::String, R::TextChoice), "Average", "None|Average|Last"),
};

constexpr std::array purchaseItems = {
    link("purchase", "Purchase", R::TextOrEmpty),
    link("product", "Products", R::TextOrEmpty),
    link("item", "Items", R::TextOrEmpty),
    keep("price", T::BigInteger, R::WholeOrNull),
    keep("qty", T::Integer, R::WholeOrNull),
    link("unit", "Units", R::Text),
    keep("conversion_factor", T::Integer, R::WholeOrNull),
    keep("base_qty", T::Integer, R::WholeOrNull),
    keep("subtotal", T::BigInteger, R::WholeOrNull),
    kIsDeleted,
};

constexpr std::array accountStatements = {
    keep("number", T::String, R::TextOrEmpty),
    keep("type", T::String, R::Text),
    link("account", "Accounts", R::Text),
    keep("amount", T::BigInteger, R::WholeOrNull),
    keep("created_at", T::Timestamp, R::TimeOrNull),
    keep("entity", T::String, R::Text),
    // An order's or a purchase's id, kept as the server holds it.
    keep("entity_id", T::String, R::Text),
    keep("description", T::Text, R::Text),
    keep("attachment", T::String, R::Text),
    kIsDeleted,
};

constexpr std::array settingGeneral = {
    keep("name", T::String, R::Key),
    keep("value", T::Text, R::Text),
};

constexpr std::array settingPaymentMethods = {
    keep("name", T::String, R::Key),
    keep("label", T::String, R::TextOrEmpty),
    keep("type", T::String, R::TextOrEmpty),
    keep("status", T::String, R::Text),
    link("receipt_account", "Accounts", R::Text),
    kIsDeleted,
};

const std::array<CloudCollection, 26> kCollections = {{
    {"Accounts", "accounts", true, accounts},
    {"Units", "measurement_units", false, units},
    {"Categories", "categories", false, categories},
    {"Customers", "customers", false, customers},
    {"Suppliers", "suppliers", false, suppliers},
    {"DiningTables", "dining_tables", true, diningTables},
    {"Products", "products", false, products},
    {"ProductUnitConversions", "product_unit_conversions", false, productUnitConversions},
    {"Items", "items", false, items},
    {"BranchItemPrice", nullptr, true, branchItemPrice},
    {"ProductionRecipes", "production_recipes", false, productionRecipes},
    {"ProductionRecipeItems", "production_recipe_items", false, productionRecipeItems},
    {"StockCards", "stock_cards", true, stockCards},
    {"JobStatuses", "job_statuses", false, jobStatuses},
    {"Orders", "orders", true, orders},
    {"JobStatusLogs", "job_status_logs", false, jobStatusLogs},
    {"OrderAttachments", "order_attachments", false, orderAttachments},
    {"Productions", "productions", true, productions},
    {"ProductionMaterials", "production_materials", true, productionMaterials},
    {"Stocks", "stocks", true, stocks},
    {"OrderItems", "order_items", true, orderItems},
    {"Purchase", "purchase", true, purchase},
    {"PurchaseItems", "purchase_items", true, purchaseItems},
    {"AccountStatements", "account_statements", true, accountStatements},
    {"SettingGeneral", "setting_general", false, settingGeneral},
    {"SettingPaymentMethods", "setting_payment_methods", false, settingPaymentMethods},
}};

} // namespace cloud_declarations

const TableInfo *CloudCollection::table() const
{
    return tableName ? Schema::findTable(QString::fromLatin1(tableName)) : nullptr;
}

const CloudField *CloudCollection::findField(QAnyStringView fieldName) const
{
    for (const CloudField &field : fields) {
        if (fieldName == QLatin1StringView(field.name))
            return &field;
    }
    return nullptr;
}

QString CloudCollection::fieldList(bool includeCost) const
{
    QStringList names = {QStringLiteral("id"), QStringLiteral("local_id")};
    for (const CloudField &field : fields) {
        if (field.isRequested() && (includeCost || !field.isCostOnly()))
            names << QLatin1StringView(field.name);
    }
    names << QStringLiteral("date_created") << QStringLiteral("date_updated");
    return names.join(QLatin1Char(','));
}

namespace CloudCollections {

std::span<const CloudCollection> all()
{
    return cloud_declarations::kCollections;
}

const CloudCollection *find(QAnyStringView name)
{
    for (const CloudCollection &collection : cloud_declarations::kCollections) {
        if (name == QLatin1StringView(collection.name))
            return &collection;
    }
    return nullptr;
}

const CloudCollection &get(QAnyStringView name)
{
    if (const CloudCollection *collection = find(name))
        return *collection;
    throw std::out_of_range("unknown cloud collection " + name.toString().toStdString());
}

QList<CloudField> commonFields(const CloudCollection &collection)
{
    using cloud_declarations::server;
    QList<CloudField> common = {
        server("subscription", CloudType::Uuid), server("local_id", CloudType::String),
        server("is_deleted", CloudType::Boolean), server("date_created", CloudType::Timestamp),
        server("date_updated", CloudType::Timestamp)};
    common[0].related = "Subscriptions";
    if (collection.branchScoped) {
        common << server("branch", CloudType::Uuid);
        common.last().related = "Branches";
    }
    common.removeIf([&](const CloudField &field) {
        return collection.findField(QLatin1StringView(field.name)) != nullptr;
    });
    return common;
}

} // namespace CloudCollections

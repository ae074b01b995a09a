/*
 * Declares how the collections of the cloud map to the local database: their fields, value types,
 * ways of reading, links and routes to a branch. Small builder functions make one field each,
 * wrappers adjust a copy of it, and the resulting arrays are gathered in kCollections with their
 * table, branch and migration data. The lookups in CloudCollections search that array, and the
 * methods of CloudCollection derive the field list to request and the chain of links to a branch
 * from the entry found. Field and collection pointers handed out refer to static data, so callers
 * own nothing, and the order of kCollections is itself part of the declaration.
 */
#include "data/local/cloud_collections.h"

#include <QStringList>

#include <array>
#include <stdexcept>

namespace cloud_declarations {

using T = CloudType;
using R = CloudRead;
namespace C = Collection;

// A field kept in the local column of the same name.
constexpr CloudField keep(const char *name, CloudType type, CloudRead read)
{
    // The name is given twice: once as the cloud's field name and once as the local column. keptAs
    // changes only the second.
    return {name, type, nullptr, Requested, name, read, nullptr, nullptr};
}

// A link to a row of another collection, kept in the local column of the same name. Links to
// mirrored collections are translated between cloud and local ids.
constexpr CloudField link(const char *name, QLatin1StringView related, CloudRead read)
{
    // Only the pointer of the view is stored, and isBranch and branchPath later measure it as a C
    // string. Collection names must therefore be zero-terminated literals.
    return {name, T::Uuid, related.data(), Requested, name, read, nullptr, nullptr};
}

// A field only the server uses: neither read nor kept here.
constexpr CloudField server(const char *name, CloudType type)
{
    // Without the Requested flag fieldList skips the field, and the null column says that it has
    // no local place.
    return {name, type, nullptr, 0, nullptr, R::None, nullptr, nullptr};
}

// The field comes in by value, as in the other wrappers, so they can be nested and a shared
// constant such as kIsDeleted stays as it was. fieldList omits a field with this flag unless costs
// are included.
constexpr CloudField costOnly(CloudField field)
{
    field.flags |= CostOnly;
    return field;
}

// Sets both values at once, so a second call without choices would clear those of the first.
// Several choices are written in one string with "|" between them, as in "None|Average|Last".
constexpr CloudField orElse(CloudField field, const char *fallback, const char *choices = nullptr)
{
    field.fallback = fallback;
    field.choices = choices;
    return field;
}

// The cloud's name stays, so lookups and requests still use it: "file" is found as "file" but kept
// in "cloud_file_id". A null column marks a field that has no column in the main database.
constexpr CloudField keptAs(CloudField field, const char *column)
{
    field.column = column;
    return field;
}

// Clears only the request flag. The column and the way of reading stay, so the declaration still
// says how to keep the value when it arrives in a whole row. The cast keeps the complement in
// unsigned arithmetic.
constexpr CloudField unread(CloudField field)
{
    field.flags &= ~unsigned(Requested);
    return field;
}

// Only adds a flag: unlike an unread field, this one stays in the field list and keeps its column.
constexpr CloudField unmigrated(CloudField field)
{
    field.flags |= Unmigrated;
    return field;
}

constexpr CloudField picture(CloudField field)
{
    field.flags |= Picture;
    return field;
}

// Gives the name of the field that this one follows in the migration, for a place that differs
// from the one in the array. The array's own order still decides fieldList.
constexpr CloudField migratedAfter(CloudField field, const char *previous)
{
    field.migratedAfter = previous;
    return field;
}

// Each array holds its own copy, so wrapping it in one collection does not affect the others. A
// collection that leaves it out gets a server-only is_deleted from commonFields instead.
constexpr CloudField kIsDeleted = keep("is_deleted", T::Boolean, R::Bool);

// No branch is declared here although the rows carry one; commonFields adds it as a server-only
// link, so it is neither requested nor kept.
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

// The parent is a row of this same collection, so the order of kCollections cannot by itself put a
// parent before its child.
constexpr std::array categories = {
    keep("name", T::String, R::TextOrEmpty),
    link("parent", C::Categories, R::Text),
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

// The branch is declared here because it has a local column; this replaces the server-only branch
// that commonFields would add. The server fields at the end complete the description of the
// collection but do not appear in fieldList.
constexpr std::array diningTables = {
    // A server branch id, never translated.
    link("branch", C::Branches, R::Text),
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

// The unit and category links are why units and categories stand above products in kCollections.
constexpr std::array products = {
    keep("name", T::String, R::TextOrEmpty),
    link("category", C::Categories, R::Text),
    keep("type", T::String, R::Text),
    // Sent by the cloud migration after the other fields.
    picture(keep("image", T::String, R::Text)),
    // The default unit of the seed data stands in for one not on this device.
    orElse(link("unit", C::Units, R::NonEmptyTextOr), "unit-pcs"),
    kIsDeleted,
};

constexpr std::array productUnitConversions = {
    link("product", C::Products, R::TextOrEmpty),
    link("unit", C::Units, R::TextOrEmpty),
    keep("factor", T::Integer, R::Whole),
    kIsDeleted,
};

// Without costs, fieldList drops cost but still asks for price.
constexpr std::array items = {
    link("product", C::Products, R::TextOrEmpty),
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
    keptAs(link("branch", C::Branches, R::None), nullptr),
    keptAs(link("item", C::Items, R::None), nullptr),
    keptAs(keep("price", T::BigInteger, R::None), nullptr),
    costOnly(keptAs(keep("cost", T::Float, R::None), nullptr)),
    keptAs(kIsDeleted, nullptr),
};

// The item is the one link here, so this collection has to stand below items and above the recipe
// items that point to it.
constexpr std::array productionRecipes = {
    link("item", C::Items, R::TextOrEmpty),
    keep("mode", T::String, R::TextOrEmpty),
    keep("auto_update_cost", T::Boolean, R::BoolOrFalse),
    keep("is_active", T::Boolean, R::BoolOrTrue),
    kIsDeleted,
};

// Has two different ways to items: directly through material_item, and through the recipe's own
// item. Both need items to be mirrored earlier.
constexpr std::array productionRecipeItems = {
    link("recipe", C::ProductionRecipes, R::TextOrEmpty),
    link("material_item", C::Items, R::TextOrEmpty),
    keep("qty", T::Integer, R::Whole),
    kIsDeleted,
};

// Carries a branch that is not declared here, so commonFields supplies it; reads are not confined
// by it.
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

// The branch link declared here is also the last step for the collections that reach their branch
// through an order, such as order items and status logs. Fields marked unmigrated are still
// requested and kept; only the server fields at the end are left out of fieldList.
constexpr std::array orders = {
    keep("number", T::String, R::TextOrEmpty),
    link("customer", C::Customers, R::Text),
    keep("subtotal", T::BigInteger, R::Whole),
    keep("discount_type", T::String, R::Text),
    unmigrated(keep("discount_description", T::Text, R::Text)),
    keep("discount_percentage", T::Integer, R::WholeOrNull),
    keep("discount_amount", T::BigInteger, R::WholeOrNull),
    keep("additional_cost_type", T::String, R::Text),
    unmigrated(keep("additional_cost_description", T::Text, R::Text)),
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
    link("branch", C::Branches, R::Text),
    unmigrated(link("dining_table", C::DiningTables, R::Text)),
    kIsDeleted,
    unmigrated(link("job_status", C::JobStatuses, R::Text)),
    unmigrated(keep("promised_at", T::Timestamp, R::TimeOrNull)),
    unmigrated(keep("loyalty_account", T::String, R::Text)),
    unmigrated(keep("loyalty_program", T::String, R::Text)),
    unmigrated(keep("loyalty_program_version", T::Integer, R::WholeOrNull)),
    unmigrated(keep("loyalty_earned", T::Integer, R::WholeOrNull)),
    unmigrated(keep("loyalty_redeemed", T::Integer, R::WholeOrNull)),
    unmigrated(keep("loyalty_discount_amount", T::BigInteger, R::WholeOrNull)),
    unmigrated(keep("loyalty_state", T::String, R::Text)),
    unmigrated(keep("loyalty_reason", T::Text, R::Text)),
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

// As no field is requested, fieldList gives just "id,local_id,date_created,date_updated". The rows
// carry no branch, so reads are confined through the orders link, which must keep that name to
// match the entry in kCollections.
constexpr std::array jobStatusLogs = {
    unread(link("orders", C::Orders, R::TextOrEmpty)),
    unread(link("status_from", C::JobStatuses, R::Text)),
    unread(link("status_to", C::JobStatuses, R::TextOrEmpty)),
    unread(keep("at", T::Timestamp, R::Time)),
    unread(keep("by_user", T::String, R::Text)),
    unread(orElse(keep("by_user_name", T::String, R::TextOr), "Pengguna")),
    unread(keep("note", T::Text, R::Text)),
    // The log has no deleted flag.
};

// Links to both orders and status logs, so it stands below the two in kCollections. Only the
// orders link is used to reach the branch.
constexpr std::array orderAttachments = {
    unread(link("orders", C::Orders, R::TextOrEmpty)),
    unread(link("job_status_log", C::JobStatusLogs, R::Text)),
    unread(orElse(keep("kind", T::String, R::TextOr), "photo")),
    // Not translated: a file of the server's file store.
    unread(keptAs(link("file", C::Files, R::Text), "cloud_file_id")),
    // Chooses the stored file's extension only.
    server("mime_type", T::String),
    unread(keep("caption", T::Text, R::Text)),
    unread(keep("created_at", T::Timestamp, R::Time)),
    unread(kIsDeleted),
};

// Without costs, total_cost, unit_cost and previous_cost leave the request, while
// cost_auto_updated stays in it.
constexpr std::array productions = {
    keep("number", T::String, R::TextOrEmpty),
    link("item", C::Items, R::TextOrEmpty),
    keep("mode", T::String, R::TextOrEmpty),
    keep("qty", T::Integer, R::Whole),
    costOnly(keep("total_cost", T::BigInteger, R::WholeOrNull)),
    costOnly(keep("unit_cost", T::BigInteger, R::WholeOrNull)),
    costOnly(keep("previous_cost", T::BigInteger, R::WholeOrNull)),
    keep("cost_auto_updated", T::Boolean, R::BoolOrFalse),
    orElse(keep("status", T::String, R::TextOr), "Completed"),
    link("orders", C::Orders, R::Text),
    link("branch", C::Branches, R::Text),
    keep("note", T::Text, R::Text),
    keep("created_at", T::Timestamp, R::Time),
    kIsDeleted,
};

// The rows carry a branch of their own, but a read is confined through the production link, which
// gives the path "production", "branch".
constexpr std::array productionMaterials = {
    link("production", C::Productions, R::TextOrEmpty),
    link("material_item", C::Items, R::TextOrEmpty),
    keep("qty", T::Integer, R::Whole),
    costOnly(keep("unit_cost", T::BigInteger, R::Whole)),
    costOnly(keep("total_cost", T::BigInteger, R::Whole)),
    kIsDeleted,
};

// Links to items, stock cards, units, orders and productions, which places it below all of them.
// The branch may stand last because branchPath looks it up by name, not by position.
constexpr std::array stocks = {
    link("item", C::Items, R::TextOrEmpty),
    link("stock_card", C::StockCards, R::Text),
    keep("type", T::String, R::TextOrEmpty),
    keep("qty", T::Integer, R::Whole),
    keep("stock", T::Integer, R::Whole),
    link("unit", C::Units, R::Text),
    keep("source_qty", T::Integer, R::WholeOrNull),
    keep("conversion_factor", T::Integer, R::WholeOrNull),
    link("orders", C::Orders, R::Text),
    link("production", C::Productions, R::Text),
    // The cloud migration has always sent the time first.
    migratedAfter(keep("note", T::Text, R::Text), "created_at"),
    keep("created_at", T::Timestamp, R::Time),
    kIsDeleted,
    // The server may expand the branch into its row.
    link("branch", C::Branches, R::RefId),
};

// The cost is a BigInteger here, whereas items declares it as Float, so the two declarations
// cannot be exchanged.
constexpr std::array orderItems = {
    link("orders", C::Orders, R::Text),
    link("product", C::Products, R::Text),
    link("item", C::Items, R::Text),
    costOnly(keep("cost", T::BigInteger, R::WholeOrNull)),
    keep("price", T::BigInteger, R::WholeOrNull),
    keep("qty", T::Integer, R::WholeOrNull),
    costOnly(keep("total_cost", T::BigInteger, R::WholeOrNull)),
    keep("subtotal", T::BigInteger, R::WholeOrNull),
    keep("note", T::Text, R::Text),
    kIsDeleted,
};

// The supplier's name and phone are kept beside the link, and only the link is marked unmigrated.
// The branch is not declared, so branchPath finds it among the common fields.
constexpr std::array purchase = {
    keep("number", T::String, R::TextOrEmpty),
    keep("supplier_name", T::String, R::TextOrEmpty),
    keep("supplier_phone", T::String, R::Text),
    unmigrated(link("supplier", C::Suppliers, R::Text)),
    keep("total", T::BigInteger, R::WholeOrNull),
    keep("status", T::String, R::TextOrEmpty),
    link("pay_from_account", C::Accounts, R::Text),
    keep("created_at", T::Timestamp, R::Time),
    kIsDeleted,
    // Absent is false here, not the column's default.
    unmigrated(keep("stock_adjustment", T::Boolean, R::Bool)),
    unmigrated(
        orElse(keep("cost_adjustment", T::String, R::TextChoice), "Average", "None|Average|Last")),
};

// Reaches its branch through the purchase link, giving "purchase", "branch".
constexpr std::array purchaseItems = {
    link("purchase", C::Purchase, R::TextOrEmpty),
    link("product", C::Products, R::TextOrEmpty),
    link("item", C::Items, R::TextOrEmpty),
    keep("price", T::BigInteger, R::WholeOrNull),
    keep("qty", T::Integer, R::WholeOrNull),
    link("unit", C::Units, R::Text),
    keep("conversion_factor", T::Integer, R::WholeOrNull),
    keep("base_qty", T::Integer, R::WholeOrNull),
    keep("subtotal", T::BigInteger, R::WholeOrNull),
    kIsDeleted,
};

// The entity_id is declared with keep and not link because its target depends on the row, while a
// link names one fixed collection. The branch comes from commonFields, as for purchase.
constexpr std::array accountStatements = {
    keep("number", T::String, R::TextOrEmpty),
    keep("type", T::String, R::Text),
    link("account", C::Accounts, R::Text),
    keep("amount", T::BigInteger, R::WholeOrNull),
    keep("created_at", T::Timestamp, R::TimeOrNull),
    keep("entity", T::String, R::Text),
    // An order's or a purchase's id, kept as the server holds it.
    keep("entity_id", T::String, R::Text),
    keep("description", T::Text, R::Text),
    keep("attachment", T::String, R::Text),
    kIsDeleted,
};

// Declares no is_deleted, so commonFields lists it as a server-only field.
constexpr std::array settingGeneral = {
    keep("name", T::String, R::Key),
    keep("value", T::Text, R::Text),
};

// The receipt account is a link, so accounts have to be mirrored before the payment methods.
constexpr std::array settingPaymentMethods = {
    keep("name", T::String, R::Key),
    keep("label", T::String, R::TextOrEmpty),
    keep("type", T::String, R::TextOrEmpty),
    keep("status", T::String, R::Text),
    link("receipt_account", C::Accounts, R::Text),
    kIsDeleted,
};

// The local table is one of the schema registry's; nullptr: the rows live elsewhere.
constexpr CloudCollection collection(QLatin1StringView name, const TableName *table,
                                     bool branchScoped, std::span<const CloudField> fields,
                                     const char *branchVia, const char *migrationLabel)
{
    // The table comes as a pointer so that null can stand for rows kept elsewhere; table() hands
    // that null on to its caller.
    const char *tableName = table ? table->sql() : nullptr;
    return {name.data(), tableName, branchScoped, fields, branchVia, migrationLabel};
}

// Says whether rows carry a branch, which makes commonFields add one. It does not confine reads;
// branchVia does that, and the two vary independently: accounts are scoped but read everywhere,
// while status logs are shared but confined through their order.
constexpr bool kScoped = true;
constexpr bool kShared = false;
// This is the name of a field, looked up in the collection itself or its common fields. Other
// collections name a link such as "orders" in its place.
constexpr const char *kOwnBranch = "branch";
// A null makes branchPath return an empty list, which stands for a read that is not confined to a
// branch.
constexpr const char *kEverywhere = nullptr;
constexpr const char *kNotMigrated = nullptr;

// In mirror order: every collection below the collections it links to.
// name, local table, rows carry a branch, fields, a read is confined through, migration step
const std::array<CloudCollection, 26> kCollections = {{
    collection(C::Accounts, &Tables::Accounts, kScoped, accounts, kEverywhere, "Akun keuangan"),
    collection(C::Units, &Tables::MeasurementUnits, kShared, units, kEverywhere, "Satuan"),
    collection(C::Categories, &Tables::Categories, kShared, categories, kEverywhere, "Kategori"),
    collection(C::Customers, &Tables::Customers, kShared, customers, kEverywhere, "Pelanggan"),
    collection(C::Suppliers, &Tables::Suppliers, kShared, suppliers, kEverywhere, kNotMigrated),
    collection(C::DiningTables, &Tables::DiningTables, kScoped, diningTables, kOwnBranch,
               kNotMigrated),
    collection(C::Products, &Tables::Products, kShared, products, kEverywhere, "Produk"),
    collection(C::ProductUnitConversions, &Tables::ProductUnitConversions, kShared,
               productUnitConversions, kEverywhere, "Konversi satuan produk"),
    collection(C::Items, &Tables::Items, kShared, items, kEverywhere, "Item/varian produk"),
    collection(C::BranchItemPrice, nullptr, kScoped, branchItemPrice, kOwnBranch, kNotMigrated),
    collection(C::ProductionRecipes, &Tables::ProductionRecipes, kShared, productionRecipes,
               kEverywhere, "Resep produksi"),
    collection(C::ProductionRecipeItems, &Tables::ProductionRecipeItems, kShared,
               productionRecipeItems, kEverywhere, "Bahan baku resep"),
    collection(C::StockCards, &Tables::StockCards, kScoped, stockCards, kEverywhere, "Kartu stok"),
    collection(C::JobStatuses, &Tables::JobStatuses, kShared, jobStatuses, kEverywhere,
               kNotMigrated),
    collection(C::Orders, &Tables::Orders, kScoped, orders, kOwnBranch, "Transaksi penjualan"),
    collection(C::JobStatusLogs, &Tables::JobStatusLogs, kShared, jobStatusLogs, "orders",
               kNotMigrated),
    collection(C::OrderAttachments, &Tables::OrderAttachments, kShared, orderAttachments, "orders",
               kNotMigrated),
    collection(C::Productions, &Tables::Productions, kScoped, productions, kOwnBranch,
               "Transaksi produksi"),
    collection(C::ProductionMaterials, &Tables::ProductionMaterials, kScoped, productionMaterials,
               "production", "Pemakaian bahan produksi"),
    collection(C::Stocks, &Tables::Stocks, kScoped, stocks, kOwnBranch, "Pergerakan stok"),
    collection(C::OrderItems, &Tables::OrderItems, kScoped, orderItems, "orders", "Item transaksi"),
    collection(C::Purchase, &Tables::Purchase, kScoped, purchase, kOwnBranch, "Pembelian"),
    collection(C::PurchaseItems, &Tables::PurchaseItems, kScoped, purchaseItems, "purchase",
               "Item pembelian"),
    collection(C::AccountStatements, &Tables::AccountStatements, kScoped, accountStatements,
               kOwnBranch, "Mutasi keuangan"),
    collection(C::SettingGeneral, &Tables::SettingGeneral, kShared, settingGeneral, kEverywhere,
               "Pengaturan umum"),
    collection(C::SettingPaymentMethods, &Tables::SettingPaymentMethods, kShared,
               settingPaymentMethods, kEverywhere, "Metode pembayaran"),
}};

} // namespace cloud_declarations

// The null check comes first because a collection without a local table, such as the branch
// prices, has no name to look up.
const TableInfo *CloudCollection::table() const
{
    return tableName ? Schema::findTable(QString::fromLatin1(tableName)) : nullptr;
}

// Searches only the declared fields: asking for date_created gives null although the server has
// it, and the caller must turn to commonFields for such names.
const CloudField *CloudCollection::findField(QAnyStringView fieldName) const
{
    for (const CloudField &field : fields) {
        if (fieldName == QLatin1StringView(field.name))
            return &field;
    }
    return nullptr;
}

// Builds the comma-separated list in declaration order between fixed ends. For categories it is
// "id,local_id,name,parent,is_deleted,date_created,date_updated".
QString CloudCollection::fieldList(bool includeCost) const
{
    // These two and the dates at the end are added by hand because the arrays do not declare them;
    // declaring one there as requested would put it in the list twice.
    QStringList names = {QStringLiteral("id"), QStringLiteral("local_id")};
    for (const CloudField &field : fields) {
        if (field.isRequested() && (includeCost || !field.isCostOnly()))
            names << QLatin1StringView(field.name);
    }
    names << QStringLiteral("date_created") << QStringLiteral("date_updated");
    return names.join(QLatin1Char(','));
}

// Follows branchVia from collection to collection until a link points to a branch, noting each
// field name on the way. Order items go through "orders" to the orders collection, whose "branch"
// ends the walk, so the result is "orders", "branch".
QStringList CloudCollection::branchPath() const
{
    // An empty path means a read that is not confined. A declaration that leads nowhere must
    // therefore throw below and not return an empty or partial list, which would pass for a valid
    // answer.
    if (!branchVia)
        return {};
    QStringList path;
    const CloudCollection *at = this;
    // A path longer than the collections are many runs in a circle: a fault of the declaration.
    for (std::size_t steps = 0; at && at->branchVia && steps < CloudCollections::all().size();
         ++steps) {
        path << QLatin1StringView(at->branchVia);
        const CloudField *via = at->findField(QLatin1StringView(at->branchVia));
        // Declared outside the block because via may point into this list and is still used after
        // the block ends.
        QList<CloudField> common;
        if (!via) {
            // Needed for purchase and account statements, which name "branch" as their way but do
            // not declare it.
            common = CloudCollections::commonFields(*at);
            for (const CloudField &field : common) {
                if (qstrcmp(field.name, at->branchVia) == 0)
                    via = &field;
            }
        }
        // The named field is missing or is no link, so there is nothing to follow and the walk
        // ends in the exception.
        if (!via || !via->related)
            break;
        // Tested before the next lookup because branches have no entry in kCollections: find would
        // give null and a good path would end in the exception.
        if (via->isBranch())
            return path;
        // Null when the link's target is not declared; the loop then stops. It also stops at a
        // collection without a branchVia, so a way through products, for example, would throw.
        at = CloudCollections::find(QLatin1StringView(via->related));
    }
    // Names the collection the walk started from, not the one where it broke off.
    throw std::logic_error(std::string(name) + " has no declared way to its branch");
}

// Compares the text and not the pointers. A field that is no link has a null related and is never
// a branch.
bool CloudField::isBranch() const
{
    return related && Collection::Branches == QLatin1StringView(related);
}

namespace CloudCollections {

// The span keeps the mirror order, so a caller that goes through it from the front meets linked
// collections before those that depend on them.
std::span<const CloudCollection> all()
{
    return cloud_declarations::kCollections;
}

// For names that may be unknown: the caller has to test for null. get is the variant that throws.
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

// Lists the fields the server adds to a collection beyond its declared ones. They are built with
// server(), so none is requested or has a local column. The list is made anew on each call and
// belongs to the caller.
QList<CloudField> commonFields(const CloudCollection &collection)
{
    using cloud_declarations::server;
    QList<CloudField> common = {
        server("subscription", CloudType::Uuid), server("local_id", CloudType::String),
        server("is_deleted", CloudType::Boolean), server("date_created", CloudType::Timestamp),
        server("date_updated", CloudType::Timestamp)};
    // server() sets no link, so the target is added afterwards. The index relies on subscription
    // being first in the list above.
    common[0].related = Collection::Subscriptions.data();
    if (collection.branchScoped) {
        common << server("branch", CloudType::Uuid);
        // last() is the branch just appended, so this has to follow directly. The link is what
        // lets branchPath recognise the field as a branch.
        common.last().related = Collection::Branches.data();
    }
    // A declared field wins over the common one of the same name. For orders this removes
    // is_deleted and branch, leaving subscription, local_id and the two dates; for account
    // statements only is_deleted goes and the branch stays.
    common.removeIf([&](const CloudField &field) {
        return collection.findField(QLatin1StringView(field.name)) != nullptr;
    });
    return common;
}

} // namespace CloudCollections

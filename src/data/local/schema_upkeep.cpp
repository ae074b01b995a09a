#include "data/local/schema_upkeep.h"

#include "data/local/daos/dao_reads.h"
#include "data/local/database_connection.h"
#include "data/local/schema_registry.h"

#include <QStringList>
#include <QtGlobal>

#include <initializer_list>

namespace {

void createTables(DatabaseConnection &db, std::initializer_list<TableId> tables)
{
    for (const TableId id : tables) {
        const TableInfo &table = Schema::table(id);
        if (!SchemaUpkeep::tableExists(db, QString::fromLatin1(table.name)))
            db.execute(Schema::createTableSql(table));
    }
}

void addColumns(DatabaseConnection &db, TableId id, std::initializer_list<const char *> columns)
{
    const TableInfo &table = Schema::table(id);
    const QString tableName = QString::fromLatin1(table.name);
    for (const char *name : columns) {
        const QString column = QString::fromLatin1(name);
        Q_ASSERT(table.columnIndex(column) >= 0);
        if (!SchemaUpkeep::columnExists(db, tableName, column))
            db.execute(Schema::addColumnSql(table, table.columns[table.columnIndex(column)]));
    }
}

// Columns an earlier version added that the table no longer has. Nothing may depend on them (no
// index, trigger or view names them): SQLite refuses to drop a column something still uses.
void dropColumns(DatabaseConnection &db, TableId id, std::initializer_list<const char *> columns)
{
    const TableInfo &table = Schema::table(id);
    const QString tableName = QString::fromLatin1(table.name);
    for (const char *name : columns) {
        const QString column = QString::fromLatin1(name);
        Q_ASSERT(table.columnIndex(column) < 0);
        // Both names are fixed ones of this file and the registry.
        if (SchemaUpkeep::columnExists(db, tableName, column))
            db.execute(
                QStringLiteral("ALTER TABLE \"%1\" DROP COLUMN \"%2\"").arg(tableName, column));
    }
}

void createIndexes(DatabaseConnection &db, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const IndexInfo *index = Schema::findIndex(QString::fromLatin1(name));
        Q_ASSERT(index);
        try {
            db.execute(Schema::createIndexSql(*index));
        } catch (const DatabaseException &error) {
            // A file written before the index existed may already hold rows that break it. The
            // database must still open; the index is tried again at the next open.
            if (!index->unique || !error.isConstraintViolation())
                throw;
            qWarning("Index %s left out: %s", name, qUtf8Printable(error.message()));
        }
    }
}

// Indexes the report reads widened so that they answer from the index alone. A file made before
// holds the narrower form under the same name; it is dropped here and built again below.
void dropNarrowerIndexes(DatabaseConnection &db, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const IndexInfo *index = Schema::findIndex(QString::fromLatin1(name));
        Q_ASSERT(index);
        QStringList stored;
        // The name is one of the registry's fixed names.
        for (const ResultRow &row :
             db.select(QStringLiteral("PRAGMA index_info(%1)").arg(QString::fromLatin1(name))))
            stored << DaoReads::textOf(row, "name");
        if (stored.isEmpty())
            continue;
        const QStringList wanted = QString::fromLatin1(index->columns).split(QStringLiteral(", "));
        if (stored != wanted)
            db.execute(QStringLiteral("DROP INDEX %1").arg(QString::fromLatin1(name)));
    }
}

void createHelpTables(DatabaseConnection &db)
{
    db.execute(Schema::createTableSql(Schema::table(TableId::HelpCategories)));
    db.execute(Schema::createTableSql(Schema::table(TableId::HelpArticles)));
}

// The totals are built from the ledger once, when the file first gets them; the triggers keep
// them from then on.
void ensureStockBalances(DatabaseConnection &db)
{
    if (SchemaUpkeep::tableExists(db, QStringLiteral("stock_balances")))
        return;
    db.transaction([&db] {
        db.executeScript(Schema::stockBalancesScript());
        db.executeScript(Schema::stockBalancesRefillSql());
    });
}

} // namespace

QStringList SchemaUpkeep::rowRepairs()
{
    return {
        QStringLiteral("UPDATE items SET item_role = 'sellable' WHERE item_role IS NULL OR "
                       "item_role NOT IN ('sellable','raw_material')"),
        // Items already in that state are left alone: rewriting them would write the file at
        // every open.
        QStringLiteral(
            "UPDATE items SET item_role = 'raw_material', stock_enabled = 1, price = 0 WHERE id IN "
            "(SELECT ri.material_item FROM production_recipe_items ri JOIN production_recipes r "
            "ON r.id = ri.recipe WHERE ri.is_deleted = 0 AND r.is_deleted = 0 AND "
            "r.is_active = 1) AND (item_role IS NOT 'raw_material' OR stock_enabled IS NOT 1 OR "
            "price IS NOT 0)"),
        QStringLiteral("UPDATE orders SET branch = (SELECT dining_tables.branch FROM "
                       "dining_tables WHERE dining_tables.id = orders.dining_table) WHERE branch "
                       "IS NULL AND dining_table IS NOT NULL"),
    };
}

bool SchemaUpkeep::owes(DatabaseConnection &db, const char *step)
{
    return db
        .scalar(QStringLiteral("SELECT 1 FROM upkeep_done WHERE step = ?"),
                {QString::fromLatin1(step)})
        .isNull();
}

void SchemaUpkeep::settle(DatabaseConnection &db, const char *step)
{
    db.execute(QStringLiteral("INSERT OR IGNORE INTO upkeep_done (step) VALUES (?)"),
               {QString::fromLatin1(step)});
}

bool SchemaUpkeep::tableExists(DatabaseConnection &db, const QString &table)
{
    const QString sql =
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name = ?");
    return !db.select(sql, {table}).isEmpty();
}

bool SchemaUpkeep::columnExists(DatabaseConnection &db, const QString &table, const QString &column)
{
    // The table name is always one of the registry's fixed names.
    for (const ResultRow &row : db.select(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        if (DaoReads::textOf(row, "name") == column)
            return true;
    }
    return false;
}

void SchemaUpkeep::ensureSchema(DatabaseConnection &db)
{
    if (!tableExists(db, QStringLiteral("purchase")))
        return;

    createTables(db, {TableId::LoyaltyPrograms, TableId::LoyaltyAccounts,
                      TableId::LoyaltyTransactions, TableId::LoyaltyCheckouts});
    addColumns(db, TableId::Orders,
               {"loyalty_state", "loyalty_reason", "loyalty_account", "loyalty_program",
                "loyalty_program_version", "loyalty_earned", "loyalty_redeemed",
                "loyalty_discount_amount"});

    createTables(db, {TableId::Suppliers});
    addColumns(db, TableId::Purchase, {"supplier"});
    addColumns(db, TableId::Suppliers, {"email", "address", "website"});

    createTables(db, {TableId::OrderAttachments});
    createIndexes(db, {"idx_order_attachments_order"});

    createTables(db, {TableId::JobStatuses, TableId::JobStatusLogs});
    addColumns(db, TableId::Orders, {"job_status", "promised_at"});
    createIndexes(db, {"idx_orders_job_status", "idx_job_status_logs_order"});

    createTables(db, {TableId::DiningTables});
    // The sync writes kept beside their changes until the outbox holds them.
    createTables(db, {TableId::PendingSyncWrites});
    // The steps this file has run. A list without its column cannot say what was run: it is
    // made again, empty, so the steps run once more. The last versions listed the steps a file
    // owed instead, and missed those of a file they found with the steps' tables already made;
    // every step not listed as done is owed.
    const QString done = QString::fromLatin1(Tables::UpkeepDone.sql());
    if (tableExists(db, done) && !columnExists(db, done, QStringLiteral("step")))
        db.execute(QStringLiteral("DROP TABLE upkeep_done"));
    createTables(db, {TableId::UpkeepDone});
    db.execute(QStringLiteral("DROP TABLE IF EXISTS upkeep_owed"));
    // The keys this till's stock rows went out with; the step fills those of rows a version that
    // kept none made.
    createTables(db, {TableId::StockSyncKeys});
    addColumns(db, TableId::Orders,
               {"dining_table", "order_type", "tax_percentage", "tax_amount",
                "service_charge_percentage", "service_charge_amount", "branch"});

    createTables(db, {TableId::MeasurementUnits, TableId::ProductUnitConversions});
    addColumns(db, TableId::Products, {"unit"});
    addColumns(db, TableId::PurchaseItems, {"unit", "conversion_factor", "base_qty"});
    addColumns(db, TableId::Stocks, {"unit", "source_qty", "conversion_factor", "branch"});
    // The last version kept a branch on each statement; statements on the device are every
    // branch's, and the rows themselves stay as they are.
    dropColumns(db, TableId::AccountStatements, {"branch"});

    createTables(db, {TableId::ProductionRecipes, TableId::ProductionRecipeItems,
                      TableId::Productions, TableId::ProductionMaterials});
    addColumns(db, TableId::Stocks, {"orders", "production"});
    addColumns(db, TableId::Items, {"item_role"});
    addColumns(db, TableId::ProductionRecipes, {"auto_update_cost"});
    addColumns(db, TableId::Productions, {"cost_auto_updated"});

    // The repairs run at every open. Each reads its rows through an index that holds only the
    // rows it may mend (partial, on the repair's own condition), or by key, so a start with
    // nothing to mend costs the same at any length of history.
    const QStringList repairs = rowRepairs();
    createIndexes(db, {"idx_items_role_unknown"});
    db.execute(repairs[0]);
    db.execute(repairs[1]);

    createIndexes(db,
                  {"idx_items_role_active", "idx_production_recipe_item_active",
                   "idx_production_recipe_material_active", "idx_production_recipe_items_recipe",
                   "idx_productions_created", "idx_productions_order",
                   "idx_production_materials_production", "idx_stocks_order_active",
                   "idx_stocks_production_active", "idx_units_name_active",
                   "idx_product_units_active", "idx_product_units_product"});

    // Led by branch, so that the planner takes it over idx_orders_branch_status, whose
    // "branch IS NULL" range holds every order of a lite shop.
    createIndexes(db, {"idx_orders_branch_backfill"});
    db.execute(repairs[2]);

    createIndexes(db, {"idx_orders_branch_status", "idx_dining_tables_branch_active",
                       "idx_dining_tables_branch_name", "idx_orders_dining_table_status",
                       "idx_orders_order_type_status", "idx_orders_active_dining_table",
                       "idx_stocks_item_active", "idx_stocks_item_branch_active"});

    dropNarrowerIndexes(db, {"idx_orders_status_created", "idx_order_items_order"});
    // The indexes the application's own queries added on top of those above; each is created
    // only when missing, like the rest.
    for (const IndexInfo &index : Schema::indexes()) {
        if (!db.scalar(
                   QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                   {QString::fromLatin1(index.name)})
                 .isNull()) {
            continue;
        }
        createIndexes(db, {index.name});
    }
    ensureStockBalances(db);
}

void SchemaUpkeep::migrate(DatabaseConnection &db)
{
    const qint64 stored = db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    // A file without a stored version gets nothing: its tables come from the template.
    if (stored != 0 && stored != Schema::version) {
        if (stored < 2)
            createHelpTables(db);
        ensureSchema(db);
    }
    db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    ensureSchema(db);
    if (stored != Schema::version)
        db.execute(QStringLiteral("PRAGMA user_version = %1").arg(Schema::version));
}

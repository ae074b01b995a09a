#include "data/local/schema_registry.h"

#include "data/local/database_connection.h"
#include "support/test_database.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Columns in declaration order: "name TYPE flags", flags "!" NOT NULL, "*" key, "=x" default,
// "U" UNIQUE, "A" AUTOINCREMENT. BOOL is an INTEGER with CHECK (name IN (0, 1)).
const struct
{
    const char *table;
    const char *columns;
    // The column list between the parentheses of a table-level UNIQUE, quotes included, or null
    // when the table has none. A UNIQUE declared on the column itself is the U flag instead:
    // orders.number has the flag, while loyalty_programs puts even its single column here.
    const char *uniqueKey = nullptr;
} kExpectedTables[] = {
    {"accounts", "id TEXT ! *; type TEXT; subtype TEXT; name TEXT; description TEXT; "
                 "is_deleted BOOL"},
    {"account_statements",
     "id TEXT ! *; number TEXT ! U; type TEXT; account TEXT; amount INTEGER; created_at INTEGER; "
     "entity TEXT; entity_id TEXT; description TEXT; attachment TEXT; is_deleted BOOL ! =0"},
    {"categories", "id TEXT ! *; name TEXT !; parent TEXT; is_deleted BOOL ! =0"},
    {"customers", "id TEXT ! *; name TEXT !; phone TEXT; is_deleted BOOL ! =0"},
    {"loyalty_programs",
     "id TEXT ! *; subscription TEXT !; enabled BOOL ! =0; version INTEGER !; payload TEXT !",
     "\"subscription\""},
    {"loyalty_accounts",
     "id TEXT ! *; subscription TEXT !; customer TEXT !; status TEXT !; balance INTEGER !; "
     "confirmed_at INTEGER !; payload TEXT !",
     "\"subscription\", \"customer\""},
    {"loyalty_transactions",
     "id TEXT ! *; subscription TEXT !; account TEXT !; orders TEXT; event_key TEXT !; "
     "kind TEXT !; points INTEGER !; balance_after INTEGER !; payload TEXT !",
     "\"subscription\", \"event_key\""},
    {"loyalty_checkouts",
     "id TEXT ! *; subscription TEXT !; actor TEXT !; branch TEXT !; order_id TEXT !; "
     "action TEXT !; request TEXT !; local_committed BOOL !; acknowledged BOOL ! =0; "
     "state TEXT ! ='pending'; response TEXT; error TEXT; created_at INTEGER !"},
    {"suppliers", "id TEXT ! *; name TEXT !; phone TEXT; email TEXT; address TEXT; "
                  "website TEXT; is_deleted BOOL ! =0"},
    {"items", "id TEXT ! *; product TEXT !; type TEXT; name TEXT; cost REAL; price INTEGER; "
              "sku TEXT; item_role TEXT ! ='sellable'; stock_enabled BOOL ! =1; "
              "is_deleted BOOL ! =0; cart_qty INTEGER ! =0"},
    {"production_recipes", "id TEXT ! *; item TEXT !; mode TEXT !; auto_update_cost BOOL ! =0; "
                           "is_active BOOL ! =1; is_deleted BOOL ! =0"},
    {"production_recipe_items", "id TEXT ! *; recipe TEXT !; material_item TEXT !; "
                                "qty INTEGER !; is_deleted BOOL ! =0"},
    {"order_items", "id TEXT ! *; orders TEXT; product TEXT; item TEXT; cost INTEGER; "
                    "price INTEGER; qty INTEGER; total_cost INTEGER; subtotal INTEGER; note TEXT; "
                    "is_deleted BOOL ! =0"},
    {"orders",
     "id TEXT ! *; number TEXT ! U; customer TEXT; subtotal INTEGER !; discount_type TEXT; "
     "discount_description TEXT; discount_percentage INTEGER; discount_amount INTEGER; "
     "additional_cost_type TEXT; additional_cost_description TEXT; "
     "additional_cost_percentage INTEGER; additional_cost_amount INTEGER; total INTEGER !; "
     "payment_method TEXT; payment_amount INTEGER; payment_note TEXT; note TEXT; status TEXT; "
     "created_at INTEGER; is_deleted BOOL ! =0; loyalty_state TEXT; loyalty_reason TEXT; "
     "loyalty_account TEXT; loyalty_program TEXT; loyalty_program_version INTEGER; "
     "loyalty_earned INTEGER; loyalty_redeemed INTEGER; loyalty_discount_amount INTEGER; "
     "job_status TEXT; promised_at INTEGER; dining_table TEXT; branch TEXT; order_type TEXT; "
     "tax_percentage INTEGER; tax_amount INTEGER; service_charge_percentage INTEGER; "
     "service_charge_amount INTEGER"},
    {"products", "id TEXT ! *; name TEXT !; category TEXT; type TEXT; image TEXT; unit TEXT; "
                 "is_deleted BOOL ! =0"},
    {"measurement_units", "id TEXT ! *; name TEXT !; symbol TEXT; sort INTEGER ! =0; "
                          "is_default BOOL ! =0; is_deleted BOOL ! =0"},
    {"product_unit_conversions",
     "id TEXT ! *; product TEXT !; unit TEXT !; factor INTEGER !; is_deleted BOOL ! =0"},
    {"purchase", "id TEXT ! *; number TEXT !; supplier_name TEXT !; supplier_phone TEXT; "
                 "supplier TEXT; total INTEGER; status TEXT !; pay_from_account TEXT; "
                 "created_at INTEGER !; is_deleted BOOL ! =0; stock_adjustment BOOL ! =1; "
                 "cost_adjustment TEXT ! ='Average'"},
    {"purchase_items", "id TEXT ! *; purchase TEXT !; product TEXT !; item TEXT !; "
                       "price INTEGER; qty INTEGER; unit TEXT; conversion_factor INTEGER; "
                       "base_qty INTEGER; subtotal INTEGER; is_deleted BOOL ! =0"},
    {"setting_general", "name TEXT ! *; value TEXT"},
    {"setting_payment_methods", "name TEXT ! *; label TEXT !; type TEXT !; status TEXT; "
                                "receipt_account TEXT; is_deleted BOOL ! =0"},
    {"stock_cards",
     "id TEXT ! *; number TEXT !; title TEXT; created_at INTEGER; is_deleted BOOL ! =0"},
    {"productions", "id TEXT ! *; number TEXT !; item TEXT !; mode TEXT !; qty INTEGER !; "
                    "total_cost INTEGER; unit_cost INTEGER; previous_cost INTEGER; "
                    "cost_auto_updated BOOL ! =0; status TEXT ! ='Completed'; orders TEXT; "
                    "branch TEXT; note TEXT; created_at INTEGER !; is_deleted BOOL ! =0"},
    {"production_materials", "id TEXT ! *; production TEXT !; material_item TEXT !; "
                             "qty INTEGER !; unit_cost INTEGER !; total_cost INTEGER !; "
                             "is_deleted BOOL ! =0"},
    {"stocks", "id INTEGER ! * A; item TEXT !; type TEXT !; qty INTEGER !; stock INTEGER !; "
               "unit TEXT; source_qty INTEGER; conversion_factor INTEGER; note TEXT; "
               "created_at INTEGER !; stock_card TEXT; orders TEXT; production TEXT; "
               "branch TEXT; is_deleted BOOL ! =0"},
    {"subscription", "id TEXT ! *; business_name TEXT !"},
    {"help_categories", "slug TEXT ! *; title TEXT !; icon TEXT; description TEXT; "
                        "sort INTEGER ! =0"},
    {"help_articles", "slug TEXT ! *; category TEXT !; title TEXT !; summary TEXT; body TEXT; "
                      "keywords TEXT; sort INTEGER ! =0"},
    {"order_attachments", "id TEXT ! *; orders TEXT !; job_status_log TEXT; kind TEXT ! ='photo'; "
                          "path TEXT !; cloud_file_id TEXT; caption TEXT; created_at INTEGER; "
                          "is_deleted BOOL ! =0"},
    {"job_statuses", "id TEXT ! *; name TEXT !; sort INTEGER ! =0; color TEXT; "
                     "is_final BOOL ! =0; notify BOOL ! =0; is_deleted BOOL ! =0"},
    {"job_status_logs", "id TEXT ! *; orders TEXT !; status_from TEXT; status_to TEXT !; "
                        "at INTEGER !; by_user TEXT; by_user_name TEXT !; note TEXT"},
    {"dining_tables", "id TEXT ! *; branch TEXT !; name TEXT !; area TEXT; capacity INTEGER; "
                      "sort INTEGER ! =0; is_deleted BOOL ! =0"},
    {"pending_sync_writes", "id TEXT ! *; collection TEXT !; op TEXT !; local_pk TEXT !; "
                            "payload TEXT !; branch TEXT; checkout_id TEXT; created_at INTEGER !"},
    {"stock_sync_keys", "stock_id INTEGER ! *; sync_key TEXT ! U"},
    {"upkeep_done", "step TEXT ! *"},
};

// As SQLite keeps them in sqlite_master (IF NOT EXISTS dropped).
const char *const kExpectedIndexes[] = {
    "CREATE INDEX idx_order_attachments_order ON order_attachments (orders, is_deleted)",
    "CREATE INDEX idx_orders_job_status ON orders (job_status, is_deleted)",
    "CREATE INDEX idx_job_status_logs_order ON job_status_logs (orders, at)",
    "CREATE INDEX idx_items_role_active ON items (item_role, is_deleted, product)",
    "CREATE UNIQUE INDEX idx_production_recipe_item_active ON production_recipes (item) "
    "WHERE is_deleted = 0",
    "CREATE UNIQUE INDEX idx_production_recipe_material_active ON production_recipe_items "
    "(recipe, material_item) WHERE is_deleted = 0",
    "CREATE INDEX idx_production_recipe_items_recipe ON production_recipe_items "
    "(recipe, is_deleted)",
    "CREATE INDEX idx_productions_created ON productions (created_at, status, is_deleted)",
    "CREATE INDEX idx_productions_order ON productions (orders, status, is_deleted)",
    "CREATE INDEX idx_production_materials_production ON production_materials "
    "(production, is_deleted)",
    "CREATE INDEX idx_stocks_order_active ON stocks (orders, is_deleted, qty)",
    "CREATE INDEX idx_stocks_production_active ON stocks (production, is_deleted, qty)",
    "CREATE UNIQUE INDEX idx_units_name_active ON measurement_units (name COLLATE NOCASE) "
    "WHERE is_deleted = 0",
    "CREATE UNIQUE INDEX idx_product_units_active ON product_unit_conversions (product, unit) "
    "WHERE is_deleted = 0",
    "CREATE INDEX idx_product_units_product ON product_unit_conversions (product, is_deleted)",
    "CREATE INDEX idx_orders_branch_status ON orders (branch, status, is_deleted, created_at)",
    "CREATE INDEX idx_dining_tables_branch_active ON dining_tables "
    "(branch, is_deleted, area, sort)",
    "CREATE UNIQUE INDEX idx_dining_tables_branch_name ON dining_tables "
    "(branch, name COLLATE NOCASE) WHERE is_deleted = 0",
    "CREATE INDEX idx_orders_dining_table_status ON orders (dining_table, status, is_deleted)",
    "CREATE INDEX idx_orders_order_type_status ON orders (order_type, status, created_at, "
    "is_deleted)",
    "CREATE UNIQUE INDEX idx_orders_active_dining_table ON orders (dining_table) "
    "WHERE dining_table IS NOT NULL AND status = 'Saved' AND is_deleted = 0",
    "CREATE INDEX idx_stocks_item_active ON stocks (item, is_deleted, qty)",
    "CREATE INDEX idx_stocks_item_branch_active ON stocks (item, branch, is_deleted, qty)",
    "CREATE INDEX idx_products_name_active ON products (is_deleted, name, id)",
    "CREATE INDEX idx_products_name ON products (name, id)",
    "CREATE INDEX idx_items_product_active ON items (product, is_deleted)",
    "CREATE INDEX idx_stocks_stock_card ON stocks (stock_card)",
    "CREATE INDEX idx_stocks_note ON stocks (note)",
    "CREATE INDEX idx_orders_status_created ON orders (status, is_deleted, created_at, id, total, "
    "discount_amount, subtotal, customer, payment_method, order_type, dining_table)",
    "CREATE INDEX idx_order_items_order ON order_items (orders, is_deleted, product, qty, "
    "subtotal, total_cost)",
    "CREATE INDEX idx_account_statements_created ON account_statements "
    "(created_at, is_deleted, account, entity, amount)",
    "CREATE INDEX idx_account_statements_account ON account_statements "
    "(account, is_deleted, amount)",
    "CREATE INDEX idx_purchase_status_created ON purchase (status, is_deleted, created_at)",
    // The rows the repairs at every open mend, and no other.
    "CREATE INDEX idx_items_role_unknown ON items (item_role) "
    "WHERE item_role IS NULL OR item_role NOT IN ('sellable','raw_material')",
    "CREATE INDEX idx_orders_branch_backfill ON orders (branch, dining_table) "
    "WHERE branch IS NULL AND dining_table IS NOT NULL",
    // The stock totals kept beside the ledger.
    "CREATE INDEX idx_stock_balances_item ON stock_balances (item, branch, live_rows, qty)",
};

// One parsed column. The boolean flag is kept beside the type because BOOL is stored as INTEGER:
// the type goes into the comparison with SQLite, and the flag adds the CHECK clause. An empty
// defaultValue means that no DEFAULT is declared.
struct ExpectedColumn
{
    QString name;
    QString type;
    bool notNull = false;
    bool key = false;
    bool unique = false;
    bool autoIncrement = false;
    bool boolean = false;
    QString defaultValue;
};

// Splits a spec at semicolons, then each part at spaces. "stock_enabled BOOL ! =1" becomes name
// stock_enabled, type INTEGER, boolean and notNull set, defaultValue 1. Neither separator can
// appear inside a default. Each part needs a name and a type, so a trailing semicolon would leave
// a part without a second word and make words.at(1) read out of range.
QList<ExpectedColumn> parseColumns(const char *spec)
{
    QList<ExpectedColumn> columns;
    for (const QString &part : QString::fromUtf8(spec).split(QLatin1Char(';'))) {
        const QStringList words = part.trimmed().split(QLatin1Char(' '));
        ExpectedColumn column;
        column.name = words.at(0);
        column.boolean = words.at(1) == QLatin1StringView("BOOL");
        column.type = column.boolean ? QStringLiteral("INTEGER") : words.at(1);
        // Flags may come in any order; the || keeps what an earlier flag has set. A column without
        // flags gives an empty list here and keeps the struct's defaults.
        for (const QString &flag : words.mid(2)) {
            column.notNull = column.notNull || flag == QLatin1StringView("!");
            column.key = column.key || flag == QLatin1StringView("*");
            column.unique = column.unique || flag == QLatin1StringView("U");
            column.autoIncrement = column.autoIncrement || flag == QLatin1StringView("A");
            // Only the equals sign is cut off, so a text default keeps its SQL quotes: ='pending'
            // is stored as 'pending' with them.
            if (flag.startsWith(QLatin1Char('=')))
                column.defaultValue = flag.mid(1);
        }
        columns << column;
    }
    return columns;
}

// The column definition as the CREATE TABLE text must carry it.
QString definitionOf(const ExpectedColumn &column)
{
    // Nullability is always spelled out, so a nullable column must read NULL in the stored text
    // and not just lack NOT NULL.
    QString text = QLatin1Char('"') + column.name + QStringLiteral("\" ") + column.type
                   + (column.notNull ? QStringLiteral(" NOT NULL") : QStringLiteral(" NULL"));
    // The clauses are appended in the order the stored text has them, since the result is searched
    // for as one piece. For stock_enabled that is "stock_enabled" INTEGER NOT NULL DEFAULT 1 CHECK
    // ("stock_enabled" IN (0, 1)).
    if (!column.defaultValue.isEmpty())
        text += QStringLiteral(" DEFAULT ") + column.defaultValue;
    if (column.autoIncrement)
        text += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    if (column.unique)
        text += QStringLiteral(" UNIQUE");
    if (column.boolean)
        text += QStringLiteral(" CHECK (\"%1\" IN (0, 1))").arg(column.name);
    return text;
}

// A sorted snapshot of the schema, one string per table, index, trigger or view, with its SQL.
// Sorting by type and name makes two databases comparable in whatever order their objects were
// created.
QStringList schemaObjects(DatabaseConnection &db)
{
    QStringList out;
    // Skips SQLite's own objects, such as sqlite_sequence and the automatic indexes behind PRIMARY
    // KEY and UNIQUE.
    for (const ResultRow &row :
         db.select(QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                  "WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"))) {
        out << row.value(QStringLiteral("type")).toText() + QLatin1Char(' ')
                   + row.value(QStringLiteral("name")).toText() + QLatin1Char(' ')
                   + row.value(QStringLiteral("sql")).toText();
    }
    return out;
}

} // namespace

TEST(SchemaRegistryTest, TablesHaveTheirColumnsInOrderWithTypesDefaultsAndChecks)
{
    auto db = TestDatabase::openConnection();
    QStringList expectedNames;
    for (const auto &table : kExpectedTables) {
        const QString name = QString::fromUtf8(table.table);
        SCOPED_TRACE(table.table);
        // Collected in the order of the rows above, for the comparison with the registry at the
        // end.
        expectedNames << name;
        const QList<ExpectedColumn> expected = parseColumns(table.columns);
        const QList<ResultRow> info =
            db->select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(name));
        // Has to stop the test at a different column count, because the loop below reads
        // info.at(i) for each expected column.
        ASSERT_EQ(info.size(), expected.size());
        // SQLite keeps the CREATE TABLE statement as text, which is where CHECK, UNIQUE and
        // AUTOINCREMENT can be seen.
        const QString sql = db->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE "
                                                      "type = 'table' AND name = ?"),
                                       {name})
                                .toText();
        int checks = 0;
        for (int i = 0; i < int(expected.size()); ++i) {
            const ExpectedColumn &column = expected.at(i);
            const ResultRow &row = info.at(i);
            SCOPED_TRACE(column.name.toStdString());
            EXPECT_EQ(row.value(QStringLiteral("name")).toText(), column.name);
            EXPECT_EQ(row.value(QStringLiteral("type")).toText(), column.type);
            EXPECT_EQ(row.value(QStringLiteral("notnull")).toInt(), column.notNull ? 1 : 0);
            EXPECT_EQ(row.value(QStringLiteral("pk")).toInt(), column.key ? 1 : 0);
            EXPECT_EQ(row.value(QStringLiteral("dflt_value")).toText(), column.defaultValue);
            EXPECT_TRUE(sql.contains(definitionOf(column))) << sql.toStdString();
            checks += column.boolean ? 1 : 0;
        }
        // The search above passes over a CHECK that no BOOL column accounts for; the total
        // doesn't.
        EXPECT_EQ(sql.count(QStringLiteral("CHECK")), checks);
        // The table-level keys close the definition: the text key, then the unique key.
        const QString ending =
            table.uniqueKey ? QStringLiteral(", UNIQUE (%1))").arg(table.uniqueKey)
                            : QStringLiteral("PRIMARY KEY (\"%1\"))").arg(expected.first().name);
        // loyalty_accounts must end in , UNIQUE ("subscription", "customer")) and categories in
        // PRIMARY KEY ("id")). The second form takes the first column as the key, so each spec has
        // to start with its key column. stocks is let through because its key sits on the column
        // and nothing follows at table level.
        EXPECT_TRUE(expected.first().autoIncrement || sql.endsWith(ending)) << sql.toStdString();
        // No foreign keys are declared, so SQLite itself neither refuses nor cascades when a
        // referenced row goes. Keeping references right is left to the code that writes and
        // deletes rows.
        EXPECT_FALSE(sql.contains(QStringLiteral("REFERENCES")));
    }

    QStringList registryNames;
    for (const TableInfo &table : Schema::tables())
        registryNames << QString::fromLatin1(table.name);
    // Lists are compared, not sets: a new table must stand at the same position in both.
    // stock_balances is in neither, though an index on it is expected below.
    EXPECT_EQ(registryNames, expectedNames);
}

TEST(SchemaRegistryTest, CreateTableTextFollowsTheDeclaredForm)
{
    // One whole statement compared literally: stock_cards shows required and nullable columns, a
    // default, a CHECK and the table-level key.
    EXPECT_EQ(Schema::createTableSql(Schema::table(TableId::StockCards)),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"stock_cards\" (\"id\" TEXT NOT NULL, "
                             "\"number\" TEXT NOT NULL, \"title\" TEXT NULL, \"created_at\" "
                             "INTEGER NULL, \"is_deleted\" INTEGER NOT NULL DEFAULT 0 CHECK "
                             "(\"is_deleted\" IN (0, 1)), PRIMARY KEY (\"id\"));"));
    // The auto-increment key is declared on its column, so no table-level key follows.
    const QString stocks = Schema::createTableSql(Schema::table(TableId::Stocks));
    EXPECT_TRUE(stocks.startsWith(QStringLiteral("CREATE TABLE IF NOT EXISTS \"stocks\" (\"id\" "
                                                 "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, ")));
    // The opening parenthesis matters: PRIMARY KEY AUTOINCREMENT is expected, while PRIMARY KEY
    // followed by a column list would declare the key a second time.
    EXPECT_FALSE(stocks.contains(QStringLiteral("PRIMARY KEY (")));
}

TEST(SchemaRegistryTest, IndexesCarryTheirContractNames)
{
    auto db = TestDatabase::openConnection();
    QSet<QString> actual;
    // Automatic indexes have no SQL text, so the NULL filter leaves those made by a CREATE INDEX
    // statement.
    for (const ResultRow &row : db->select(QStringLiteral(
             "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")))
        actual << row.value(QStringLiteral("sql")).toText();
    QSet<QString> expected;
    for (const char *sql : kExpectedIndexes)
        expected << QString::fromUtf8(sql);
    // Both directions count: a missing index and one not listed here each make the sets differ.
    // The texts must agree to the character, spacing included, as no parsing takes place.
    EXPECT_EQ(actual, expected);
}

TEST(SchemaRegistryTest, CreateScriptRunsAgainWithoutChange)
{
    auto db = TestDatabase::openConnection();
    const QStringList before = schemaObjects(*db);
    // The objects are already there, so each statement has to accept what exists, as CREATE TABLE
    // IF NOT EXISTS does. The snapshot also catches a script that drops something and makes it
    // again in another form.
    db->executeScript(Schema::createScript());
    EXPECT_EQ(schemaObjects(*db), before);
}

TEST(SchemaRegistryTest, TemplateResourceHoldsTheRegistrySchema)
{
    // SQLite opens a path in the file system and can't read a Qt resource, so the template is
    // copied out first.
    QFile resource(QStringLiteral(":/assets/sqlite_db_files/brindo-100.db"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    // Declared before the connection, so the connection is destroyed first and the folder is
    // removed after it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("brindo.db"));
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    // A short write would leave a damaged database and make the comparisons below fail for a
    // misleading reason.
    ASSERT_EQ(copy.write(resource.readAll()), resource.size());
    // Writes out what QFile still buffers, before SQLite opens the same file.
    copy.close();

    DatabaseConnection fromTemplate(path);
    auto fresh = TestDatabase::openConnection();
    // Full SQL texts are compared, so a template that differs only in spacing, or lacks a single
    // index, also fails.
    EXPECT_EQ(schemaObjects(fromTemplate), schemaObjects(*fresh));
    // The version is kept in the file header and not in sqlite_master, so the snapshot can't show
    // it.
    EXPECT_EQ(fromTemplate.scalar(QStringLiteral("PRAGMA user_version")).toInt(), Schema::version);
    // The snapshot can't see rows either, so the stock ledger is checked for leftovers here.
    EXPECT_EQ(fromTemplate.scalar(QStringLiteral("SELECT COUNT(*) FROM stocks")).toInt(), 0);
}

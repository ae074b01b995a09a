/*
 * Tests what AppDatabase does to an existing brindo.db when it opens the folder: leave a file in
 * an older or damaged state, open it, and compare it with a fresh database. Files are built
 * through a plain DatabaseConnection, or through a first AppDatabase and then altered by SQL;
 * inner scopes end each connection before the next open. columnShapes and indexDefinitions compare
 * the structure, and row queries show that data survived. Further tests ask that the repairs find
 * their rows through narrow indexes and that an open with nothing to do changes no row.
 */
#include "data/local/schema_upkeep.h"

#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "data/local/schema_registry.h"
#include "support/test_database.h"

#include <QDir>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tables of the first release whose later columns the pass adds, as that release wrote them.
const char kFirstReleaseTables[] = R"sql(
CREATE TABLE "items" ("id" TEXT NOT NULL, "product" TEXT NOT NULL, "type" TEXT NULL,
  "name" TEXT NULL, "cost" REAL NULL, "price" INTEGER NULL, "sku" TEXT NULL,
  "stock_enabled" INTEGER NOT NULL DEFAULT 1 CHECK ("stock_enabled" IN (0, 1)),
  "is_deleted" INTEGER NOT NULL DEFAULT 0 CHECK ("is_deleted" IN (0, 1)),
  "cart_qty" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY ("id"));
CREATE TABLE "orders" ("id" TEXT NOT NULL, "number" TEXT NOT NULL UNIQUE,
  "customer" TEXT NULL, "subtotal" INTEGER NOT NULL, "discount_type" TEXT NULL,
  "discount_description" TEXT NULL, "discount_percentage" INTEGER NULL,
  "discount_amount" INTEGER NULL, "additional_cost_type" TEXT NULL,
  "additional_cost_description" TEXT NULL, "additional_cost_percentage" INTEGER NULL,
  "additional_cost_amount" INTEGER NULL, "total" INTEGER NOT NULL, "payment_method" TEXT NULL,
  "payment_amount" INTEGER NULL, "payment_note" TEXT NULL, "note" TEXT NULL,
  "status" TEXT NULL, "created_at" INTEGER NULL,
  "is_deleted" INTEGER NOT NULL DEFAULT 0 CHECK ("is_deleted" IN (0, 1)), PRIMARY KEY ("id"));
CREATE TABLE "products" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "category" TEXT NULL,
  "type" TEXT NULL, "image" TEXT NULL,
  "is_deleted" INTEGER NOT NULL DEFAULT 0 CHECK ("is_deleted" IN (0, 1)), PRIMARY KEY ("id"));
CREATE TABLE "purchase" ("id" TEXT NOT NULL, "number" TEXT NOT NULL,
  "supplier_name" TEXT NOT NULL, "supplier_phone" TEXT NULL, "total" INTEGER NULL,
  "status" TEXT NOT NULL, "pay_from_account" TEXT NULL, "created_at" INTEGER NOT NULL,
  "is_deleted" INTEGER NOT NULL DEFAULT 0 CHECK ("is_deleted" IN (0, 1)),
  "stock_adjustment" INTEGER NOT NULL DEFAULT 1 CHECK ("stock_adjustment" IN (0, 1)),
  "cost_adjustment" TEXT NOT NULL DEFAULT 'Average', PRIMARY KEY ("id"));
CREATE TABLE "purchase_items" ("id" TEXT NOT NULL, "purchase" TEXT NOT NULL,
  "product" TEXT NOT NULL, "item" TEXT NOT NULL, "price" INTEGER NULL, "qty" INTEGER NULL,
  "subtotal" INTEGER NULL,
  "is_deleted" INTEGER NOT NULL DEFAULT 0 CHECK ("is_deleted" IN (0, 1)), PRIMARY KEY ("id"));
CREATE TABLE "stocks" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "item" TEXT NOT NULL,
  "type" TEXT NOT NULL, "qty" INTEGER NOT NULL, "stock" INTEGER NOT NULL, "note" TEXT NULL,
  "created_at" INTEGER NOT NULL, "stock_card" TEXT NULL,
  "is_deleted" INTEGER NOT NULL DEFAULT 0 CHECK ("is_deleted" IN (0, 1)));
INSERT INTO items (id, product, name, price) VALUES ('i1', 'p1', 'Kopi', 15000);
INSERT INTO orders (id, number, subtotal, total, status, created_at)
  VALUES ('o1', 'SO-240101001', 15000, 15000, 'Completed', 1704067200);
INSERT INTO stocks (item, type, qty, stock, note, created_at)
  VALUES ('i1', 'Out', -1, 9, 'Penjualan SO-240101001', 1704067200);
)sql";

// Base tables the first release already had in their current shape.
const TableId kUnchangedBaseTables[] = {TableId::Accounts,
                                        TableId::AccountStatements,
                                        TableId::Categories,
                                        TableId::Customers,
                                        TableId::OrderItems,
                                        TableId::SettingGeneral,
                                        TableId::SettingPaymentMethods,
                                        TableId::StockCards,
                                        TableId::Subscription};

// Writes a database at path as the first release left it, with the given user_version, and gives
// up its connection on return. The path must not hold these tables yet, as the literal script uses
// plain CREATE TABLE. The rows it adds are one item, one order and one stock movement of -1.
void writeFirstReleaseFile(const QString &path, int version)
{
    DatabaseConnection db(path);
    // These tables come from the current registry. When one of them gains a column, its old form
    // has to move into the literal script above, or the old file would already have the column and
    // the upgrade would go untested.
    for (const TableId id : kUnchangedBaseTables)
        db.execute(Schema::createTableSql(Schema::table(id)));
    db.executeScript(QString::fromUtf8(kFirstReleaseTables));
    db.execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// Every column of every table as "table.name type notnull default pk"; column order aside.
QSet<QString> columnShapes(DatabaseConnection &db)
{
    QSet<QString> shapes;
    // Walks the registry's tables only: a table the file lacks adds nothing, and a table the
    // registry doesn't know goes unseen.
    for (const TableInfo &table : Schema::tables()) {
        const QString name = QString::fromLatin1(table.name);
        for (const ResultRow &row : db.select(QStringLiteral("PRAGMA table_info(%1)").arg(name))) {
            const QString column = row.value(QStringLiteral("name")).toText();
            // cart_qty of items becomes "items.cart_qty INTEGER 1 0 0": its type, not null,
            // default 0, not a key.
            shapes << QStringList{name + QLatin1Char('.') + column,
                                  row.value(QStringLiteral("type")).toText(),
                                  row.value(QStringLiteral("notnull")).toText(),
                                  row.value(QStringLiteral("dflt_value")).toText(),
                                  row.value(QStringLiteral("pk")).toText()}
                          .join(QLatin1Char(' '));
        }
    }
    return shapes;
}

// Name and full SQL of each index made by a statement, so two files match only when the
// definitions do. Indexes that SQLite makes itself have no SQL and are left out.
QSet<QString> indexDefinitions(DatabaseConnection &db)
{
    QSet<QString> indexes;
    for (const ResultRow &row : db.select(QStringLiteral(
             "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")))
        indexes << row.at(0).toText() + QLatin1Char('|') + row.at(1).toText();
    return indexes;
}

// Looks at the name only; a narrower index of the same name also counts as present.
bool hasIndex(DatabaseConnection &db, const QString &name)
{
    return !db.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND "
                                     "name = ?"),
                      {name})
                .isEmpty();
}

} // namespace

TEST(SchemaUpkeepTest, FirstReleaseFileOpensAtTheCurrentSchema)
{
    const struct
    {
        const char *name;
        int storedVersion;
        // The help tables are created for a file at version 1 but not for one that claims version
        // 16, so the expected columns differ by case.
        bool helpTablesCreated;
    } cases[] = {{"version 1", 1, true}, {"newer version 16", 16, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        writeFirstReleaseFile(dir.filePath(QStringLiteral("brindo.db")), c.storedVersion);

        // AppDatabase takes the folder, and the file written above is the one it opens there.
        AppDatabase db(dir.path());
        DatabaseConnection &opened = db.connection();
        // Both cases end at 15, so a higher stored number is brought down as well.
        EXPECT_EQ(opened.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 15);
        EXPECT_EQ(SchemaUpkeep::tableExists(opened, QStringLiteral("help_articles")),
                  c.helpTablesCreated);

        auto fresh = TestDatabase::openConnection();
        QSet<QString> expectedColumns = columnShapes(*fresh);
        if (!c.helpTablesCreated) {
            // The loop walks a copy, because removing from a QSet while iterating over it would
            // invalidate the iterator. Qt separates the shared data at the first removal, so the
            // copy stays complete.
            const QSet<QString> all = expectedColumns;
            for (const QString &column : all) {
                if (column.startsWith(QStringLiteral("help_")))
                    expectedColumns.remove(column);
            }
        }
        EXPECT_EQ(columnShapes(opened), expectedColumns);
        // The full index set is expected in both cases, as no index stands on the help tables.
        EXPECT_EQ(indexDefinitions(opened), indexDefinitions(*fresh));

        // The rows of the old release are still there, read through the current classes.
        const QList<OrderRow> orders = db.orders().select(opened);
        ASSERT_EQ(orders.size(), 1);
        EXPECT_EQ(orders.first().number, QStringLiteral("SO-240101001"));
        // A first-release order names no dining table, so there is no branch to derive for it.
        EXPECT_EQ(orders.first().branch, std::nullopt);
        const QList<Item> items = db.items().select(opened);
        ASSERT_EQ(items.size(), 1);
        // The old table has no item_role, so this value can only come from the upgrade.
        EXPECT_EQ(items.first().itemRole, QStringLiteral("sellable"));
        EXPECT_EQ(items.first().price, 15000);
        // The running figure stored in the row stays 9, even though the ledger's only movement is
        // -1.
        EXPECT_EQ(db.stocks().select(opened).first().stock, 9);
        // The stock totals are built from the ledger the file already holds, then kept.
        const QString balance =
            QStringLiteral("SELECT qty || '/' || live_rows FROM stock_balances WHERE item = 'i1'");
        // One movement of -1 in one live row gives -1/1.
        EXPECT_EQ(opened.scalar(balance).toText(), QStringLiteral("-1/1"));
        // Inserted by plain SQL with no call to the stock classes, so the totals have to follow by
        // themselves: -1 + 5 = 4 over two rows. Neither row has a branch, and they share one
        // balance row.
        opened.execute(QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at) "
                                      "VALUES ('i1', 'In', 5, 0, 1704067300)"));
        EXPECT_EQ(opened.scalar(balance).toText(), QStringLiteral("4/2"));
    }
}

TEST(SchemaUpkeepTest, EveryOpenRepairsItemRolesAndOrderBranches)
{
    // Rows written while the indexes that find them exist, and rows of a file from before them.
    for (const bool olderFile : {false, true}) {
        SCOPED_TRACE(olderFile ? "file from before the repair indexes" : "current file");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("brindo.db"));
        writeFirstReleaseFile(path, 1);
        {
            // Opens once to gain item_role, production_recipes and dining_tables, which the
            // statements below need and the first release lacks. The scope ends this connection
            // before the raw one writes.
            AppDatabase upgraded(dir.path());
            (void)upgraded.connection().scalar(QStringLiteral("SELECT 1"));
        }
        {
            // Values written by releases and devices that knew fewer rules.
            DatabaseConnection stale(path);
            // With the indexes gone, the next open has to make them again and still mend the rows.
            if (olderFile) {
                stale.execute(QStringLiteral("DROP INDEX idx_items_role_unknown"));
                stale.execute(QStringLiteral("DROP INDEX idx_orders_branch_backfill"));
            }
            // Written past AppDatabase, so the values stay wrong until the next open. Only l1
            // joins a live line and an active, live recipe to an item that isn't yet a raw
            // material: r2 is inactive, r3 is deleted, l4 is a deleted line and kept already has
            // the role. Two orders can share t1 because the unique index on dining_table covers
            // only orders with status 'Saved', and these have none.
            stale.executeScript(QStringLiteral(R"sql(
                DELETE FROM items;
                INSERT INTO items (id, product, item_role, stock_enabled, price) VALUES
                  ('upper', 'p', 'Sellable', 1, 5000), ('raw', 'p', 'RAW', 1, 5000),
                  ('kept', 'p', 'raw_material', 1, 0),
                  ('material', 'p', 'sellable', 0, 7000), ('inactive', 'p', 'sellable', 0, 7000),
                  ('deleted_recipe', 'p', 'sellable', 0, 7000),
                  ('deleted_line', 'p', 'sellable', 0, 7000);
                INSERT INTO production_recipes (id, item, mode, is_active, is_deleted) VALUES
                  ('r1', 'out1', 'stock', 1, 0), ('r2', 'out2', 'stock', 0, 0),
                  ('r3', 'out3', 'stock', 1, 1);
                INSERT INTO production_recipe_items (id, recipe, material_item, qty, is_deleted)
                  VALUES ('l1', 'r1', 'material', 2, 0), ('l2', 'r2', 'inactive', 2, 0),
                  ('l3', 'r3', 'deleted_recipe', 2, 0), ('l4', 'r1', 'deleted_line', 2, 1),
                  ('l5', 'r1', 'kept', 1, 0);
                INSERT INTO dining_tables (id, branch, name) VALUES ('t1', 'b1', 'Meja 1');
                INSERT INTO orders (id, number, subtotal, total, dining_table, branch) VALUES
                  ('from_table', 'A1', 0, 0, 't1', NULL), ('own', 'A2', 0, 0, 't1', 'b2'),
                  ('no_table', 'A3', 0, 0, NULL, NULL), ('gone_table', 'A4', 0, 0, 't9', NULL),
                  ('own_no_table', 'A5', 0, 0, NULL, 'b3');
            )sql"));
        }

        AppDatabase db(dir.path());
        // Unknown roles fall back to sellable whatever they say, so RAW doesn't become
        // raw_material. The item called material, used in an active recipe, turns into a raw
        // material with stock switched on and its price of 7000 cleared to 0. The items tied to an
        // inactive recipe, a deleted recipe or a deleted line keep their values.
        const struct
        {
            const char *id;
            const char *role;
            qint64 stockEnabled;
            qint64 price;
        } items[] = {{"upper", "sellable", 1, 5000},       {"raw", "sellable", 1, 5000},
                     {"kept", "raw_material", 1, 0},       {"material", "raw_material", 1, 0},
                     {"inactive", "sellable", 0, 7000},    {"deleted_recipe", "sellable", 0, 7000},
                     {"deleted_line", "sellable", 0, 7000}};
        for (const auto &expected : items) {
            SCOPED_TRACE(expected.id);
            const QList<Item> found = db.items().select(db.connection(), QStringLiteral("id = ?"),
                                                        {QString::fromLatin1(expected.id)});
            ASSERT_EQ(found.size(), 1);
            EXPECT_EQ(found.first().itemRole, QString::fromLatin1(expected.role));
            EXPECT_EQ(found.first().stockEnabled, expected.stockEnabled == 1);
            EXPECT_EQ(found.first().price, expected.price);
        }

        // Only from_table changes: it has no branch and takes b1 from table t1. The order called
        // own sits at the same table but keeps b2, no_table has nothing to derive from, and t9
        // doesn't exist, so gone_table stays without a branch.
        const struct
        {
            const char *id;
            std::optional<QString> branch;
        } orders[] = {{"from_table", QStringLiteral("b1")},
                      {"own", QStringLiteral("b2")},
                      {"no_table", std::nullopt},
                      {"gone_table", std::nullopt},
                      {"own_no_table", QStringLiteral("b3")}};
        for (const auto &expected : orders) {
            SCOPED_TRACE(expected.id);
            const QList<OrderRow> found = db.orders().select(
                db.connection(), QStringLiteral("id = ?"), {QString::fromLatin1(expected.id)});
            ASSERT_EQ(found.size(), 1);
            EXPECT_EQ(found.first().branch, expected.branch);
        }
        // In the older-file case both were dropped, so this open must have made them again.
        EXPECT_TRUE(hasIndex(db.connection(), QStringLiteral("idx_items_role_unknown")));
        EXPECT_TRUE(hasIndex(db.connection(), QStringLiteral("idx_orders_branch_backfill")));
    }
}

// The repairs run at every open: a step that walked every order or item to find the few to
// mend would make each start slower as the shop's history grows.
TEST(SchemaUpkeepTest, RowRepairsReadOnlyTheRowsTheyMayChange)
{
    QTemporaryDir dir;
    AppDatabase db(dir.path());
    DatabaseConnection &c = db.connection();
    const QStringList repairs = SchemaUpkeep::rowRepairs();
    // An empty list would let the loop pass without checking anything. Adding a repair means
    // raising this count.
    ASSERT_EQ(repairs.size(), 3);
    for (const QString &sql : repairs) {
        SCOPED_TRACE(sql.toStdString());
        // Takes the second word, so a repair has to start with UPDATE and the table name, with
        // nothing between the two.
        const QString table = sql.section(QLatin1Char(' '), 1, 1);
        QStringList steps;
        // EXPLAIN QUERY PLAN reports the plan without running the update. Its detail texts look
        // like "SEARCH items USING INDEX name (...)", with the table as the second word.
        for (const ResultRow &row : c.select(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
            steps << row.value(QStringLiteral("detail")).toText();
        int reads = 0;
        for (const QString &step : steps) {
            // Reads of other tables, as in a subquery, aren't judged here.
            if (step.section(QLatin1Char(' '), 1, 1) != table)
                continue;
            ++reads;
            // By primary key, or through a partial index that holds only rows the step mends.
            const QString index = step.section(QStringLiteral("INDEX "), 1).section(' ', 0, 0);
            // The text looked up is the word after INDEX in the step. A plain scan has no such
            // word and leaves it empty.
            const IndexInfo *partial = Schema::findIndex(index);
            // An index without a WHERE isn't accepted even when the plan uses it, as it holds an
            // entry for each row of the table.
            EXPECT_TRUE(step.contains(QStringLiteral("(id=?)")) || (partial && partial->where))
                << steps.join(QLatin1Char('\n')).toStdString();
        }
        // Without this, a table name that matched no step would skip them all and pass.
        EXPECT_GE(reads, 1) << steps.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(SchemaUpkeepTest, OpeningWithNothingToMendWritesNoRow)
{
    QTemporaryDir dir;
    {
        AppDatabase first(dir.path());
        // Rows already in the state the repairs aim for. The takeaway order has no table, so its
        // empty branch is final and must not be picked up at each open.
        first.connection().executeScript(QStringLiteral(R"sql(
            INSERT INTO items (id, product, item_role, stock_enabled, price) VALUES
              ('material', 'p', 'raw_material', 1, 0), ('sold', 'p', 'sellable', 1, 5000);
            INSERT INTO production_recipes (id, item, mode, is_active, is_deleted)
              VALUES ('r1', 'sold', 'stock', 1, 0);
            INSERT INTO production_recipe_items (id, recipe, material_item, qty, is_deleted)
              VALUES ('l1', 'r1', 'material', 2, 0);
            INSERT INTO dining_tables (id, branch, name) VALUES ('t1', 'b1', 'Meja 1');
            INSERT INTO orders (id, number, subtotal, total, dining_table, branch) VALUES
              ('seated', 'A1', 0, 0, 't1', 'b1'), ('takeaway', 'A2', 0, 0, NULL, NULL);
        )sql"));
    }
    // The count belongs to one connection, so the inserts above aren't in it. SQLite counts an
    // updated row even if its values stay the same, so a repair has to leave out finished rows in
    // its WHERE and can't just set them again.
    AppDatabase db(dir.path());
    // Counts every row the connection's statements changed since it opened, upkeep included.
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT total_changes()")).toInt(), 0);
}

TEST(SchemaUpkeepTest, FileWithoutPurchaseIsLeftUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brindo.db"));
    QStringList before;
    {
        DatabaseConnection db(path);
        // The file gets orders but no purchase table, under a version lower than 15, so the
        // version alone would call for an upgrade.
        db.execute(Schema::createTableSql(Schema::table(TableId::Orders)));
        db.execute(QStringLiteral("PRAGMA user_version = 3"));
        for (const ResultRow &row : db.select(QStringLiteral("SELECT sql FROM sqlite_master")))
            before << row.at(0).toText();
    }

    AppDatabase db(dir.path());
    QStringList after;
    for (const ResultRow &row :
         db.connection().select(QStringLiteral("SELECT sql FROM sqlite_master")))
        after << row.at(0).toText();
    // Equal texts in equal order mean that no table, column or index was added.
    EXPECT_EQ(after, before);
}

TEST(SchemaUpkeepTest, RowsBreakingAUniqueIndexDoNotBlockTheOpening)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brindo.db"));
    {
        AppDatabase first(dir.path());
        DatabaseConnection &c = first.connection();
        // As a file written before these indexes existed.
        c.execute(QStringLiteral("DROP INDEX idx_units_name_active"));
        // A second missing index, with no rows in its way, shows whether one failure stops the
        // rest.
        c.execute(QStringLiteral("DROP INDEX idx_stocks_item_branch_active"));
        // The dropped index compares names without case. With it gone both Kg and kg can be
        // stored, and making it again has to fail.
        c.execute(QStringLiteral("INSERT INTO measurement_units (id, name) VALUES "
                                 "('u1', 'Kg'), ('u2', 'kg')"));
    }
    {
        AppDatabase db(dir.path());
        DatabaseConnection &c = db.connection();
        // The duplicates are left in place; no row is deleted to make the index fit.
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM measurement_units")).toInt(), 2);
        EXPECT_FALSE(hasIndex(c, QStringLiteral("idx_units_name_active")));
        // The pass went on past the index it could not make.
        EXPECT_TRUE(hasIndex(c, QStringLiteral("idx_stocks_item_branch_active")));
        // The version reaches 15 although an index is missing, so a later open can't take the
        // version as proof that the indexes are complete.
        EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 15);
        // The index covers only rows with is_deleted = 0. Marking u2 leaves one live row, so the
        // next open can make it.
        c.execute(QStringLiteral("UPDATE measurement_units SET is_deleted = 1 WHERE id = 'u2'"));
    }

    AppDatabase reopened(dir.path());
    EXPECT_TRUE(hasIndex(reopened.connection(), QStringLiteral("idx_units_name_active")));
    // Without case, KG equals the live Kg of u1, so the insert is refused once the index is back.
    EXPECT_THROW(reopened.connection().execute(QStringLiteral(
                     "INSERT INTO measurement_units (id, name) VALUES ('u3', 'KG')")),
                 DatabaseException);
}

TEST(SchemaUpkeepTest, NarrowReportIndexesAreWidenedOnOpen)
{
    QTemporaryDir dir;
    {
        AppDatabase first(dir.path());
        DatabaseConnection &c = first.connection();
        // As a file written before the report reads were covered by these indexes.
        c.execute(QStringLiteral("DROP INDEX idx_orders_status_created"));
        c.execute(QStringLiteral("DROP INDEX idx_order_items_order"));
        // The same names with fewer columns. CREATE INDEX IF NOT EXISTS looks only at the name and
        // would leave these as they are, so the upkeep has to compare what an index holds.
        c.execute(QStringLiteral(
            "CREATE INDEX idx_orders_status_created ON orders (status, is_deleted, created_at)"));
        c.execute(QStringLiteral(
            "CREATE INDEX idx_order_items_order ON order_items (orders, is_deleted)"));
        // Rows from before the change, to be found again by the query at the end.
        c.execute(QStringLiteral("INSERT INTO orders (id, number, subtotal, total, status, "
                                 "created_at) VALUES ('o1', 'SO-1', 5, 5, 'Completed', 10)"));
        c.execute(QStringLiteral("INSERT INTO order_items (id, orders, product, qty, subtotal) "
                                 "VALUES ('l1', 'o1', 'p1', 2, 5)"));
    }
    AppDatabase db(dir.path());
    DatabaseConnection &c = db.connection();
    for (const char *name : {"idx_orders_status_created", "idx_order_items_order"}) {
        SCOPED_TRACE(name);
        QStringList columns;
        for (const ResultRow &row :
             c.select(QStringLiteral("PRAGMA index_info(%1)").arg(QString::fromLatin1(name))))
            columns << row.value(QStringLiteral("name")).toText();
        EXPECT_EQ(columns.join(QStringLiteral(", ")),
                  QString::fromLatin1(Schema::findIndex(QString::fromLatin1(name))->columns));
    }
    // One line with qty 2 on one completed order gives 2. A read through the new indexes finds it
    // only if they hold the earlier rows.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT SUM(qty) FROM order_items JOIN orders ON orders.id "
                                      "= order_items.orders WHERE orders.status = 'Completed'"))
                  .toInt(),
              2);
}

// The last version kept a branch on each statement; the file loses that column at open and keeps
// every statement as it was otherwise, and the next open finds nothing left to do.
TEST(SchemaUpkeepTest, AStatementBranchOfTheLastVersionIsDroppedAtOpen)
{
    QTemporaryDir dir;
    const QString statements = QStringLiteral("account_statements");
    // Leaves branch out, so the same query works before and after the column goes. The rowid is
    // included because rows copied into a new table under other numbers might differ in nothing
    // else.
    const QString kept = QStringLiteral(
        "SELECT rowid, id, number, type, account, amount, created_at, entity, entity_id, "
        "description, attachment, is_deleted FROM account_statements ORDER BY rowid");
    QStringList before;
    {
        AppDatabase last(dir.path());
        DatabaseConnection &c = last.connection();
        // A file made at the current schema has no such column, so the older shape is put back
        // here.
        if (!SchemaUpkeep::columnExists(c, statements, QStringLiteral("branch")))
            c.execute(QStringLiteral("ALTER TABLE account_statements ADD COLUMN branch TEXT"));
        // One row without a branch and one with b1, which is also marked deleted and has a
        // negative amount: the drop must carry over both kinds.
        c.executeScript(QStringLiteral(
            "INSERT INTO account_statements (id, number, type, account, amount, created_at, "
            "entity, entity_id, description, is_deleted, branch) VALUES "
            "('lite', 'TRX/250101/001', 'Debit', 'kas', 3000000, 1735689600, 'Manual', NULL, "
            "'Saldo awal Kas', 0, NULL),"
            "('pro', 'TRX/250102/001', 'Credit', 'bank', -25000, 1735776000, 'Orders', 'o1', "
            "'Pembatalan SO-1', 1, 'b1');"));
        // Taken before the open that drops the column, as the reference for both later opens.
        before = rowTexts(c, kept);
    }

    {
        AppDatabase db(dir.path());
        DatabaseConnection &c = db.connection();
        EXPECT_FALSE(SchemaUpkeep::columnExists(c, statements, QStringLiteral("branch")));
        EXPECT_EQ(rowTexts(c, kept), before);
        auto fresh = TestDatabase::openConnection();
        EXPECT_EQ(columnShapes(c), columnShapes(*fresh));
        // The indexes on account_statements must still be there once the column is gone.
        EXPECT_EQ(indexDefinitions(c), indexDefinitions(*fresh));
    }
    AppDatabase again(dir.path());
    // Copying the table again at each open would show here as changed rows.
    EXPECT_EQ(again.connection().scalar(QStringLiteral("SELECT total_changes()")).toInt(), 0);
    EXPECT_EQ(rowTexts(again.connection(), kept), before);
}

// A file owes the stock key step until it has run it: a file of any earlier version (one that kept
// no keys, one that kept them from its upgrade on, one the last version opened), and a file whose
// list of steps was damaged, whatever the last version left of its own list. A file made whole
// owes nothing. The open makes the tables anew in their shape.
TEST(SchemaUpkeepTest, AFileOwesTheStockKeyStepUntilItHasRunIt)
{
    const char *step = SchemaUpkeep::stockKeysStep;
    const struct
    {
        const char *name;
        const char *lastVersion; // what the file's last version left, over a whole file
        bool owes;
    } cases[] = {
        {"new file", "", false},
        {"kept no keys", "DROP TABLE stock_sync_keys; DROP TABLE upkeep_done;", true},
        {"kept keys from its upgrade on", "DROP TABLE upkeep_done;", true},
        {"listed the steps owed, none",
         "DROP TABLE upkeep_done; CREATE TABLE upkeep_owed (step TEXT NOT NULL PRIMARY KEY);",
         true},
        {"damaged list of steps owed",
         "DROP TABLE upkeep_done; CREATE TABLE upkeep_owed (name TEXT);", true},
        {"damaged list of steps run",
         "DROP TABLE upkeep_done; CREATE TABLE upkeep_done (name TEXT);"
         "INSERT INTO upkeep_done VALUES ('stock_sync_keys');",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        {
            // Makes a complete file first; the script then takes parts away. The empty script of
            // the first case leaves it whole.
            AppDatabase last(dir.path());
            last.connection().executeScript(QString::fromLatin1(c.lastVersion));
        }
        {
            AppDatabase db(dir.path());
            DatabaseConnection &opened = db.connection();
            // A list counts only in its proper shape: the damaged upkeep_done holds a row, but in
            // a column called name, and the step is still owed.
            EXPECT_EQ(SchemaUpkeep::owes(opened, step), c.owes);
            // Asked directly, because columnShapes looks only at the registry's tables and
            // wouldn't show this one left behind.
            EXPECT_FALSE(SchemaUpkeep::tableExists(opened, QStringLiteral("upkeep_owed")));
            auto fresh = TestDatabase::openConnection();
            EXPECT_EQ(columnShapes(opened), columnShapes(*fresh));
        }
        {
            AppDatabase again(dir.path());
            // Opening again neither clears the debt nor creates one; only settle below changes the
            // answer.
            EXPECT_EQ(SchemaUpkeep::owes(again.connection(), step), c.owes);
            // Runs for the whole file too, so settle has to accept a step that isn't owed.
            SchemaUpkeep::settle(again.connection(), step);
        }
        // A new connection, so the answer comes from the file and not from memory.
        AppDatabase settled(dir.path());
        EXPECT_FALSE(SchemaUpkeep::owes(settled.connection(), step));
    }
}

/*
 * Exercises the table classes, row structs and companions against a test database, using stocks as
 * the main example. A companion marks each field as absent, present or present with null, and the
 * tests follow that difference through validation, insert, update and upsert. Rows take the
 * opposite path as well: they are read back through map() or select() and compared whole with an
 * expected struct. The remaining tests cover table identity, printing, JSON and the CHECK
 * constraints. Each test that needs a database opens its own connection.
 */
#include "data/local/tables/catalogue_tables.h"
#include "data/local/tables/finance_tables.h"
#include "data/local/tables/settings_tables.h"
#include "data/local/tables/stock_tables.h"

#include "support/test_database.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// The table name is joined into the SQL, so pass only fixed names.
qint64 count(DatabaseConnection &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// A stock row with its seven optional fields other than note left null: unit, sourceQty,
// conversionFactor, stockCard, orders, production and branch. Several tests count on these nulls,
// so setting one here changes their expected columns and texts.
Stock sampleStock()
{
    Stock stock;
    stock.id = 7;
    stock.item = QStringLiteral("item-1");
    stock.type = QStringLiteral("In");
    stock.qty = 5;
    stock.stock = 12;
    stock.note = QStringLiteral("Pembelian PO/240101/001");
    stock.createdAt = 1700000000;
    return stock;
}

} // namespace

TEST(GeneratedTablesTest, InsertWithoutRequiredFieldIsRefusedBeforeAnySqlAndRollsBack)
{
    auto db = TestDatabase::openConnection();
    // createdAt is left out on purpose; the other required fields are set, so it is the single
    // problem reported.
    StocksCompanion companion;
    companion.item = QStringLiteral("item-1");
    companion.type = QStringLiteral("In");
    companion.qty = qint64(3);
    companion.stock = qint64(3);

    try {
        // The card is valid and goes in first. The stock insert then throws out of the
        // transaction, which has to take the card back as well.
        db->transaction([&] {
            StockCardsTable().insert(
                *db, StockCardsCompanion::insert({.id = "card-1", .number = "SC-240101001"}));
            StocksTable().insert(*db, companion);
        });
        // Reached only when nothing was thrown; FAIL ends the test there.
        FAIL() << "insert without createdAt went through";
    } catch (const InvalidDataException &error) {
        // The text holds the whole companion, with Value.absent() for unset fields, followed by
        // one bullet line per problem.
        EXPECT_EQ(error.userText(),
                  QStringLiteral("Sorry, StocksCompanion(id: Value.absent(), item: Value(item-1), "
                                 "type: Value(In), qty: Value(3), stock: Value(3), unit: "
                                 "Value.absent(), sourceQty: Value.absent(), conversionFactor: "
                                 "Value.absent(), note: Value.absent(), createdAt: "
                                 "Value.absent(), stockCard: Value.absent(), orders: "
                                 "Value.absent(), production: Value.absent(), branch: "
                                 "Value.absent(), isDeleted: Value.absent()) cannot be used for "
                                 "that because: \n• createdAt: This value was required, but "
                                 "isn't present\n"));
    }
    EXPECT_EQ(count(*db, QStringLiteral("stocks")), 0);
    // This is the count that proves the rollback: stocks would be empty from the refusal alone,
    // but the card had already been inserted.
    EXPECT_EQ(count(*db, QStringLiteral("stock_cards")), 0);
    EXPECT_FALSE(db->inTransaction());
}

TEST(GeneratedTablesTest, IntegrityProblemsAreOneLinePerFieldInColumnOrder)
{
    StocksCompanion companion;
    // Assigning nullopt makes the field present with null, which is not the same as absent. That
    // is why item gets the "not nullable" text while type, untouched, gets "required".
    companion.item = std::nullopt;
    companion.qty = qint64(1);
    const StocksTable stocks;
    EXPECT_EQ(stocks.validateIntegrity(companion, true),
              (IntegrityProblems{
                  {"item", "This column is not nullable and doesn't have a default value. Null "
                           "fields thus can't be inserted."},
                  {"type", "This value was required, but isn't present"},
                  {"stock", "This value was required, but isn't present"},
                  {"createdAt", "This value was required, but isn't present"}}));
    // An update only checks what it writes.
    EXPECT_TRUE(stocks.validateIntegrity(StocksCompanion{.qty = qint64(2)}, false).isEmpty());
    // Being an update does not excuse a null that is actually written.
    EXPECT_EQ(stocks.validateIntegrity(StocksCompanion{.item = std::nullopt}, false).size(), 1);

    EXPECT_EQ(ItemsTable().validateIntegrity(ItemsCompanion{.id = "i1"}, true),
              (IntegrityProblems{{"product", "This value was required, but isn't present"}}));
    EXPECT_EQ(CategoriesTable().validateIntegrity(CategoriesCompanion{.id = "c1"}, true),
              (IntegrityProblems{{"name", "This value was required, but isn't present"}}));

    auto db = TestDatabase::openConnection();
    try {
        // The table has no row with id 1, so running this UPDATE would change nothing and raise no
        // constraint error. The exception therefore comes from the check made before the SQL.
        stocks.update(*db, StocksCompanion{.item = std::nullopt}, QStringLiteral("id = ?"), {1});
        FAIL() << "present NULL in a NOT NULL column went through";
    } catch (const InvalidDataException &error) {
        EXPECT_TRUE(error.userText().endsWith(
            QStringLiteral("because: \n• item: This column is not nullable and doesn't have a "
                           "default value. Null fields thus can't be inserted.\n")));
    }
}

TEST(GeneratedTablesTest, AbsentFieldsTakeTheColumnDefaults)
{
    auto db = TestDatabase::openConnection();
    const ItemsTable items;
    items.insert(*db, ItemsCompanion::insert({.id = "i1", .product = "p1"}));
    // Comparing the whole struct also proves that the columns not set here read back as the
    // defaults of Item, not just the two with a value of their own.
    Item expected;
    expected.id = QStringLiteral("i1");
    expected.product = QStringLiteral("p1");
    expected.itemRole = QStringLiteral("sellable");
    expected.stockEnabled = true;
    EXPECT_EQ(items.select(*db), QList<Item>{expected});

    ProductsTable().insert(*db, ProductsCompanion::insert({.id = "p1", .name = "Kopi"}));
    const Product product = ProductsTable().select(*db).value(0);
    EXPECT_FALSE(product.unit.has_value());
    EXPECT_FALSE(product.isDeleted);

    // A real cost keeps its fraction.
    items.update(*db, ItemsCompanion{.cost = 10000.0 / 3}, QStringLiteral("id = ?"), {"i1"});
    // value_or(0) turns a lost cost into 0, which fails the comparison instead of reading an empty
    // optional.
    EXPECT_DOUBLE_EQ(items.select(*db).value(0).cost.value_or(0), 10000.0 / 3);
}

TEST(GeneratedTablesTest, UpdateWritesOnlyPresentFields)
{
    auto db = TestDatabase::openConnection();
    const AccountsTable accounts;
    accounts.insert(*db, AccountsCompanion{.id = "kas",
                                           .type = "Asset",
                                           .subtype = "Cash",
                                           .name = "Kas",
                                           .description = "Kas",
                                           .isDeleted = false});
    // update() returns the number of rows changed, here the single row "kas".
    EXPECT_EQ(accounts.update(*db, AccountsCompanion{.name = "Kas Toko"}, QStringLiteral("id = ?"),
                              {"kas"}),
              1);
    const Account account = accounts.select(*db).value(0);
    EXPECT_EQ(account.name, QStringLiteral("Kas Toko"));
    EXPECT_EQ(account.description, QStringLiteral("Kas"));
    EXPECT_EQ(account.subtype, QStringLiteral("Cash"));
    // This column may hold NULL, so the check asks for a stored false and not merely for something
    // that is not true.
    EXPECT_EQ(account.isDeleted, false);
}

// toColumns(true) drops null fields, so an insert leaves them to the column defaults;
// toColumns(false) keeps them, as a replace needs to overwrite old values with null.
TEST(GeneratedTablesTest, RowInsertLeavesNullsOutAndReplaceWritesThemKeepingTheKey)
{
    auto db = TestDatabase::openConnection();
    const StocksTable stocks;
    const Stock stock = sampleStock();
    const QStringList written = [&] {
        QStringList names;
        for (const ColumnValue &column : stock.toColumns(true))
            names << QString(column.name);
        return names;
    }();
    // Eight names remain of the fifteen columns, because seven fields of the sample are null.
    EXPECT_EQ(written, (QStringList{"id", "item", "type", "qty", "stock", "note", "created_at",
                                    "is_deleted"}));
    EXPECT_EQ(stock.toColumns(false).size(), 15);

    // The returned value is the key of the new row, which here is the id the sample brought along.
    EXPECT_EQ(stocks.insert(*db, stock), 7);
    Stock changed = stock;
    // The stored note is not null, so a replace that skipped nulls would leave the old text and
    // fail the comparison below.
    changed.note.reset();
    changed.qty = 6;
    EXPECT_TRUE(stocks.replace(*db, changed));
    EXPECT_EQ(stocks.select(*db), QList<Stock>{changed});

    // No row has id 99, and replace() reports that with false.
    changed.id = 99;
    EXPECT_FALSE(stocks.replace(*db, changed));
}

TEST(GeneratedTablesTest, UpsertInsertsThenUpdatesPresentColumnsThroughExcluded)
{
    auto db = TestDatabase::openConnection();
    const SettingPaymentMethodsTable methods;
    methods.upsert(*db, SettingPaymentMethodsCompanion{.name = "qris",
                                                       .label = "QRIS",
                                                       .type = "cashless",
                                                       .status = "Active",
                                                       .receiptAccount = "bca"});
    // receiptAccount is absent this time. The row with key "qris" gets the new label and status
    // but keeps "bca" from the first call.
    methods.upsert(
        *db, SettingPaymentMethodsCompanion{
                 .name = "qris", .label = "QRIS Toko", .type = "cashless", .status = "Inactive"});
    const QList<SettingPaymentMethod> rows = methods.select(*db);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).label, QStringLiteral("QRIS Toko"));
    EXPECT_EQ(rows.at(0).status, QStringLiteral("Inactive"));
    EXPECT_EQ(rows.at(0).receiptAccount, QStringLiteral("bca"));

    // Setting a key twice leaves one row with the second value.
    const SettingGeneralTable settings;
    settings.upsert(*db, SettingGeneralCompanion::insert({.name = "receipt_header"}));
    settings.upsert(*db, SettingGeneralCompanion{.name = "receipt_header", .value = "Toko A"});
    EXPECT_EQ(settings.select(*db),
              (QList<SettingGeneralRow>{SettingGeneralRow{"receipt_header", "Toko A"}}));

    // In SQLite's ON CONFLICT DO UPDATE, "excluded" names the row that was to be inserted. An
    // alias of that name yields column references that point at the incoming values.
    EXPECT_EQ(methods.createAlias(QStringLiteral("excluded")).label().qualifiedName(),
              QStringLiteral("\"excluded\".\"label\""));
}

TEST(GeneratedTablesTest, MapReadsUnderATablePrefixAndRefusesNullInNotNullColumns)
{
    auto db = TestDatabase::openConnection();
    const StocksTable stocks;
    stocks.insert(*db, sampleStock());
    // The plain `item` column with 'other' is a decoy: reading it instead of "s.item" would break
    // the comparison. Columns that are not selected, such as unit, have to come back as null.
    const QList<ResultRow> rows = db->select(QStringLiteral(
        "SELECT s.id AS \"s.id\", s.item AS \"s.item\", s.type AS \"s.type\", s.qty AS \"s.qty\", "
        "s.stock AS \"s.stock\", s.note AS \"s.note\", s.created_at AS \"s.created_at\", "
        "s.is_deleted AS \"s.is_deleted\", 'other' AS item FROM stocks s"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(stocks.createAlias(QStringLiteral("s")).map(rows.at(0), QStringLiteral("s")),
              sampleStock());

    // The SQL forces a NULL into item, which the table declares as not nullable, so mapping the
    // row has to throw instead of giving an empty text.
    const QList<ResultRow> missing =
        db->select(QStringLiteral("SELECT id, NULL AS item FROM stocks"));
    EXPECT_THROW((void)stocks.map(missing.at(0)), DatabaseException);
}

TEST(GeneratedTablesTest, TableObjectsCompareByClassAndName)
{
    const StocksTable plain;
    // An alias keeps the real table name but puts its own in column references, so the two objects
    // are unequal and may not stand in for each other.
    const StocksTable excluded = plain.createAlias(QStringLiteral("excluded"));
    EXPECT_TRUE(plain == StocksTable());
    EXPECT_FALSE(plain == excluded);
    EXPECT_FALSE(plain == StockCardsTable());
    EXPECT_EQ(plain.actualTableName(), QStringLiteral("stocks"));
    EXPECT_EQ(excluded.actualTableName(), QStringLiteral("stocks"));
    EXPECT_EQ(excluded.aliasedName(), QStringLiteral("excluded"));
    EXPECT_EQ(excluded.item().tableName(), QStringLiteral("excluded"));
    // Equal table objects must hash alike to work as keys in a QHash or QSet, even when they are
    // separate instances.
    EXPECT_EQ(qHash(plain), qHash(StocksTable()));
    EXPECT_NE(qHash(plain), qHash(excluded));
    EXPECT_EQ(plain.primaryKey(), QList<Column>{plain.id()});
    EXPECT_EQ(plain.columns().size(), 15);
    EXPECT_EQ(plain.columns().last(), plain.isDeleted());
}

TEST(GeneratedTablesTest, RowsPrintCompareAndSerializeFieldByField)
{
    const Stock stock = sampleStock();
    EXPECT_EQ(stock.toString(),
              QStringLiteral("Stock(id: 7, item: item-1, type: In, qty: 5, stock: 12, unit: null, "
                             "sourceQty: null, conversionFactor: null, note: Pembelian "
                             "PO/240101/001, createdAt: 1700000000, stockCard: null, "
                             "orders: null, production: null, branch: null, isDeleted: false)"));
    Item item;
    item.id = QStringLiteral("i1");
    item.cost = 4000.0;
    // A whole real number still prints its decimal, and a null prints as the word null.
    EXPECT_TRUE(item.toString().contains(QStringLiteral("cost: 4000.0, price: null")));

    Stock other = stock;
    EXPECT_EQ(other, stock);
    EXPECT_EQ(qHash(other), qHash(stock));
    other.branch = QStringLiteral("b1");
    EXPECT_NE(other, stock);
    // The first and third rows are equal and collapse into one; `other` differs by branch alone,
    // which leaves two.
    EXPECT_EQ(QSet<Stock>({stock, other, sampleStock()}).size(), 2);

    // ordered_json keeps keys in the order they were added, while the plain json type would sort
    // them and lose the column order checked below.
    const nlohmann::ordered_json json = stock.toJson();
    std::vector<std::string> keys;
    for (const auto &entry : json.items())
        keys.push_back(entry.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "item", "type", "qty", "stock", "unit", "sourceQty",
                                        "conversionFactor", "note", "createdAt", "stockCard",
                                        "orders", "production", "branch", "isDeleted"}));
    EXPECT_EQ(json["isDeleted"], false);
    // A null field is written as a JSON null and its key is kept.
    EXPECT_TRUE(json["unit"].is_null());
    EXPECT_EQ(json["qty"], 5);
}

TEST(GeneratedTablesTest, CompanionsOfTextKeyedTablesShowAnAbsentRowid)
{
    // The value is present with null, so it prints as Value(null); rowid was not set and prints as
    // absent.
    const SettingGeneralCompanion companion{.name = "receipt_footer", .value = std::nullopt};
    EXPECT_EQ(companion.toString(),
              QStringLiteral("SettingGeneralCompanion(name: Value(receipt_footer), value: "
                             "Value(null), rowid: Value.absent())"));
    // A nullopt argument to copyWith leaves the field as it was. The id stays absent here instead
    // of turning into a present null, and only branch changes.
    const StocksCompanion withBranch =
        copyWith(StocksCompanion::insert(
                     {.item = "i", .type = "Out", .qty = -1, .stock = 0, .createdAt = 1}),
                 std::nullopt, Value<QString>(QStringLiteral("b1")));
    EXPECT_EQ(withBranch.branch, Value<QString>(QStringLiteral("b1")));
    EXPECT_EQ(withBranch.item, Value<QString>(QStringLiteral("i")));
    EXPECT_FALSE(copyWith(withBranch, std::nullopt, std::nullopt).id.isPresent());
}

// The rows are written as raw SQL, which goes past the companion checks, so the refusal has to
// come from the CHECK constraints in the schema.
TEST(GeneratedTablesTest, CheckConstraintsRefuseOtherThanZeroOrOne)
{
    auto db = TestDatabase::openConnection();
    const struct
    {
        const char *name;
        const char *sql;
    } cases[] = {
        {"stock_enabled", "INSERT INTO items (id, product, stock_enabled) VALUES ('i', 'p', 2)"},
        {"is_deleted", "INSERT INTO items (id, product, is_deleted) VALUES ('i', 'p', 2)"},
        {"accounts.is_deleted", "INSERT INTO accounts (id, is_deleted) VALUES ('a', 2)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            db->execute(QString::fromUtf8(c.sql));
            // ADD_FAILURE records the failure without ending the test, so the remaining cases
            // still run.
            ADD_FAILURE() << "CHECK did not refuse";
        } catch (const DatabaseException &error) {
            EXPECT_TRUE(error.isConstraintViolation());
            EXPECT_TRUE(error.message().contains(QStringLiteral("CHECK constraint failed")));
        }
    }
    // NULL passes the CHECK of the one nullable flag.
    db->execute(QStringLiteral("INSERT INTO accounts (id, is_deleted) VALUES ('a', NULL)"));
}

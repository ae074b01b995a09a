/*
 * Expands the macro lists of schema_registry.inc into constant arrays and writes SQLite statements
 * from their entries. The column arrays come first, then the table entries that refer to them,
 * then the indexes. Lookups return references and pointers into these static arrays, so callers
 * own nothing. The SQL builders only return text: createScript chains them for a new file, while
 * the upkeep pass calls them singly for an older one.
 */
#include "data/local/schema_registry.h"

#include "data/local/schema_upkeep.h"

#include <QStringList>

#include <cstring>

namespace {

// A column's kind word is pasted onto these prefixes to pick its flags: Opt gives nullable true
// and auto false, Auto the reverse. Req and Def give equal flags, so isRequired tells them apart
// by defaultSql alone.
#define BD_KIND_NULLABLE_Req false
#define BD_KIND_NULLABLE_Def false
#define BD_KIND_NULLABLE_Opt true
#define BD_KIND_NULLABLE_Auto false
#define BD_KIND_AUTO_Req false
#define BD_KIND_AUTO_Def false
#define BD_KIND_AUTO_Opt false
#define BD_KIND_AUTO_Auto true
#define BD_UNIQUE_Plain false
#define BD_UNIQUE_Unique true

#define BD_COLUMN_INFO(field, sql, type, kind, def, uniq)                                          \
    ColumnInfo{sql,                                                                                \
               #field,                                                                             \
               ColumnType::type,                                                                   \
               BD_KIND_NULLABLE_##kind,                                                            \
               def,                                                                                \
               BD_KIND_AUTO_##kind,                                                                \
               BD_UNIQUE_##uniq},

#define BD_COLUMN_ARRAY(Name, ...)                                                                 \
    constexpr ColumnInfo k##Name##Columns[] = {BD_COLUMNS_##Name(BD_COLUMN_INFO)};
// Must stand before kTables, whose entries refer to these arrays by name.
BD_SCHEMA_TABLES(BD_COLUMN_ARRAY)
#undef BD_COLUMN_ARRAY

#define BD_TABLE_INFO(Name, sql, RowClass, CompanionClass, keyKind, key, uniqueKey)                \
    TableInfo{TableId::Name,    sql, #Name "Table", #RowClass, #CompanionClass,                    \
              k##Name##Columns, key, uniqueKey},
constexpr TableInfo kTables[] = {BD_SCHEMA_TABLES(BD_TABLE_INFO)};
#undef BD_TABLE_INFO

#define BD_INDEX_INFO(name, table, uniq, columns, where)                                           \
    IndexInfo{name, table, BD_UNIQUE_##uniq, columns, where},
constexpr IndexInfo kIndexes[] = {BD_SCHEMA_INDEXES(BD_INDEX_INFO)};
#undef BD_INDEX_INFO

QString quoted(const char *name)
{
    return QLatin1Char('"') + QLatin1StringView(name) + QLatin1Char('"');
}

QString typeSql(ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
        return QStringLiteral("TEXT");
    case ColumnType::Real:
        return QStringLiteral("REAL");
    case ColumnType::Int:
    case ColumnType::Bool:
        break;
    }
    return QStringLiteral("INTEGER");
}

QString columnSql(const ColumnInfo &column)
{
    QString sql = quoted(column.name) + QLatin1Char(' ') + typeSql(column.type);
    sql += column.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    // The default goes in as written, so a text constant must carry its own SQL quotes.
    if (column.defaultSql)
        sql += QStringLiteral(" DEFAULT ") + QLatin1StringView(column.defaultSql);
    if (column.autoIncrement)
        sql += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    if (column.unique)
        sql += QStringLiteral(" UNIQUE");
    // A Bool column x, NOT NULL with default 0, becomes "x" INTEGER NOT NULL DEFAULT 0 CHECK ("x"
    // IN (0, 1)). In a nullable column NULL still passes, since SQLite rejects only a CHECK that
    // comes out false.
    if (column.type == ColumnType::Bool)
        sql += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(quoted(column.name));
    return sql;
}

QString quotedList(const char *commaSeparated)
{
    QStringList names;
    for (const QString &name : QString::fromLatin1(commaSeparated).split(QLatin1Char(',')))
        names << QLatin1Char('"') + name.trimmed() + QLatin1Char('"');
    return names.join(QStringLiteral(", "));
}

} // namespace

// The comparison is case-sensitive, although SQLite itself ignores the case of column names.
int TableInfo::columnIndex(QStringView columnName) const
{
    for (int i = 0; i < int(columns.size()); ++i) {
        if (columnName == QLatin1StringView(columns[i].name))
            return i;
    }
    return -1;
}

// Compares the whole key text with each name, so a key of several columns, such as "a, b", gives
// -1.
int TableInfo::keyIndex() const
{
    for (int i = 0; i < int(columns.size()); ++i) {
        if (std::strcmp(columns[i].name, key) == 0)
            return i;
    }
    return -1;
}

std::span<const TableInfo> Schema::tables()
{
    return kTables;
}

// The enum and kTables expand from the same list, so an id's number is its table's position. There
// is no range check: pass only declared ids.
const TableInfo &Schema::table(TableId id)
{
    return kTables[int(id)];
}

const TableInfo *Schema::findTable(QStringView name)
{
    for (const TableInfo &table : kTables) {
        if (name == QLatin1StringView(table.name))
            return &table;
    }
    return nullptr;
}

std::span<const IndexInfo> Schema::indexes()
{
    return kIndexes;
}

const IndexInfo *Schema::findIndex(QStringView name)
{
    for (const IndexInfo &index : kIndexes) {
        if (name == QLatin1StringView(index.name))
            return &index;
    }
    return nullptr;
}

QString Schema::createTableSql(const TableInfo &table)
{
    QStringList parts;
    bool autoKey = false;
    for (const ColumnInfo &column : table.columns) {
        parts << columnSql(column);
        autoKey = autoKey || column.autoIncrement;
    }
    // An auto-increment column already declares the primary key in its own definition, and SQLite
    // refuses a second one.
    if (!autoKey)
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(quotedList(table.key));
    if (table.uniqueKey)
        parts << QStringLiteral("UNIQUE (%1)").arg(quotedList(table.uniqueKey));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);")
        .arg(quoted(table.name), parts.join(QStringLiteral(", ")));
}

QString Schema::createIndexSql(const IndexInfo &index)
{
    // IF NOT EXISTS looks at the name alone: an index of the same name with other columns stays as
    // it is, so a changed definition needs the old index dropped first.
    QString sql = QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                      .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
                           QLatin1StringView(index.name), QLatin1StringView(index.table),
                           QLatin1StringView(index.columns));
    if (index.where)
        sql += QStringLiteral(" WHERE ") + QLatin1StringView(index.where);
    return sql + QLatin1Char(';');
}

// SQLite cannot add a column that is UNIQUE or a primary key, and on a table with rows a NOT NULL
// column needs a non-null default. Columns added to existing tables have to keep to this.
QString Schema::addColumnSql(const TableInfo &table, const ColumnInfo &column)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;")
        .arg(quoted(table.name), columnSql(column));
}

QString Schema::createScript()
{
    QStringList statements;
    for (const TableInfo &table : kTables)
        statements << createTableSql(table);
    for (const IndexInfo &index : kIndexes)
        statements << createIndexSql(index);
    // Comes after the tables because the triggers need stocks to exist. No refill is needed, as a
    // new ledger is empty.
    statements << stockBalancesScript();
    // A file made whole owes no upkeep step.
    statements << QStringLiteral("INSERT OR IGNORE INTO upkeep_done (step) VALUES ('%1');")
                      .arg(QLatin1StringView(SchemaUpkeep::stockKeysStep));
    // Trigger bodies hold semicolons within their line, so this script must not be cut into
    // statements at semicolons.
    return statements.join(QLatin1Char('\n'));
}

namespace {

// Adds one live ledger row's qty (sign +) or takes it away (sign -) for the row named by `row`
// (NEW or OLD), when `live` holds. Branch and item compare with IS: a row without a branch has
// its own total.
QString balanceStep(const char *row, const char *sign, const QString &live)
{
    const QString match =
        QStringLiteral("item IS %1.item AND branch IS %1.branch").arg(QLatin1StringView(row));
    QString sql;
    // Adding first makes a zero row if the pair has none, so that the UPDATE below finds one. A
    // unique key could not do this for rows without a branch, because SQLite treats NULLs in it as
    // distinct.
    if (qstrcmp(sign, "+") == 0) {
        sql += QStringLiteral("INSERT INTO stock_balances (item, branch) SELECT %1.item, %1.branch "
                              "WHERE %2 AND NOT EXISTS (SELECT 1 FROM stock_balances WHERE %3); ")
                   .arg(QLatin1StringView(row), live, match);
    }
    // Live rows of qty 5 and -2 give qty 3 and live_rows 2; taking the second away gives 3 - (-2)
    // = 5 and 1. A pair that loses its last live row keeps its total, with live_rows 0.
    sql +=
        QStringLiteral("UPDATE stock_balances SET qty = qty %1 %2.qty, live_rows = live_rows %1 1 "
                       "WHERE %3 AND %4; ")
            .arg(QLatin1StringView(sign), QLatin1StringView(row), live, match);
    return sql;
}

} // namespace

QString Schema::stockBalancesScript()
{
    const QString newLive = QStringLiteral("NEW.is_deleted = 0");
    const QString oldLive = QStringLiteral("OLD.is_deleted = 0");
    // An update takes the old values away and adds the new ones. Marking a row deleted only
    // subtracts, as NEW is no longer live; moving qty 5 between branches lowers one total and
    // raises the other. A further column that the totals come to depend on must join the UPDATE OF
    // list.
    return QStringLiteral(
               "CREATE TABLE IF NOT EXISTS stock_balances (item TEXT NOT NULL, branch TEXT, "
               "qty INTEGER NOT NULL DEFAULT 0, live_rows INTEGER NOT NULL DEFAULT 0);\n"
               "CREATE INDEX IF NOT EXISTS idx_stock_balances_item ON stock_balances "
               "(item, branch, live_rows, qty);\n")
           + QStringLiteral("CREATE TRIGGER IF NOT EXISTS stocks_balance_insert AFTER INSERT ON "
                            "stocks BEGIN %1END;\n")
                 .arg(balanceStep("NEW", "+", newLive))
           + QStringLiteral("CREATE TRIGGER IF NOT EXISTS stocks_balance_delete AFTER DELETE ON "
                            "stocks BEGIN %1END;\n")
                 .arg(balanceStep("OLD", "-", oldLive))
           + QStringLiteral("CREATE TRIGGER IF NOT EXISTS stocks_balance_update AFTER UPDATE OF "
                            "item, branch, qty, is_deleted ON stocks BEGIN %1%2END;")
                 .arg(balanceStep("OLD", "-", oldLive), balanceStep("NEW", "+", newLive));
}

// GROUP BY puts NULL branches into one group, which matches the triggers' IS comparison. The live
// condition must stay the same as theirs. Run both statements in one transaction, or a failure
// between them leaves the totals empty.
QString Schema::stockBalancesRefillSql()
{
    return QStringLiteral("DELETE FROM stock_balances; "
                          "INSERT INTO stock_balances (item, branch, qty, live_rows) "
                          "SELECT item, branch, SUM(qty), COUNT(*) FROM stocks "
                          "WHERE is_deleted = 0 GROUP BY item, branch;");
}

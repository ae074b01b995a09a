#pragma once

#include "data/local/schema_registry.inc"

#include <QString>
#include <QStringView>

#include <span>

// Metadata of every table of the main database, built from the declarations in
// schema_registry.inc. Plain constant data: usable without a connection.

#define BD_TABLE_ID(Name, ...) Name,
enum class TableId : int { BD_SCHEMA_TABLES(BD_TABLE_ID) };
#undef BD_TABLE_ID

enum class ColumnType { Text, Int, Real, Bool };

struct ColumnInfo
{
    const char *name;  // SQL name
    const char *field; // lowerCamelCase field name
    ColumnType type;
    bool nullable;
    const char *defaultSql; // constant as written after DEFAULT, or nullptr
    bool autoIncrement;
    bool unique;

    // NOT NULL, no default and not assigned by the database: the insert form must give it.
    [[nodiscard]] constexpr bool isRequired() const
    {
        return !nullable && defaultSql == nullptr && !autoIncrement;
    }
};

struct TableInfo
{
    TableId id;
    const char *name;
    const char *tableClass;
    const char *rowClass;
    const char *companionClass;
    std::span<const ColumnInfo> columns;
    const char *key;
    const char *uniqueKey; // comma-separated columns of the table-level UNIQUE, or nullptr

    [[nodiscard]] int columnIndex(QStringView columnName) const;
    [[nodiscard]] int keyIndex() const;
};

// A table of the main database as the registry names it. Only `Tables` makes one, so a read
// that names a table that does not exist does not compile.
class TableName final
{
public:
    [[nodiscard]] constexpr const char *sql() const { return m_sql; }

private:
    friend struct Tables;
    constexpr explicit TableName(const char *sql)
        : m_sql(sql)
    {}
    const char *m_sql;
};

struct Tables final
{
#define BD_TABLE_NAME(Name, sqlName, ...) static constexpr TableName Name{sqlName};
    BD_SCHEMA_TABLES(BD_TABLE_NAME)
#undef BD_TABLE_NAME
    // The stock totals the triggers on stocks keep (Schema::stockBalancesScript).
    static constexpr TableName StockBalances{"stock_balances"};
};

struct IndexInfo
{
    const char *name;
    const char *table;
    bool unique;
    const char *columns;
    const char *where; // condition of a partial index, or nullptr
};

namespace Schema {

// Version the template database is stamped with.
inline constexpr int version = 15;

[[nodiscard]] std::span<const TableInfo> tables();
[[nodiscard]] const TableInfo &table(TableId id);
[[nodiscard]] const TableInfo *findTable(QStringView name);
[[nodiscard]] std::span<const IndexInfo> indexes();
[[nodiscard]] const IndexInfo *findIndex(QStringView name);

[[nodiscard]] QString createTableSql(const TableInfo &table);
[[nodiscard]] QString createIndexSql(const IndexInfo &index);
// ALTER TABLE ... ADD COLUMN with the column's full definition (type, null, default, check).
[[nodiscard]] QString addColumnSql(const TableInfo &table, const ColumnInfo &column);
// Every table, then every index, then the stock balance totals, and the upkeep steps noted as run;
// one statement a line, for a new file (a file of an earlier version is brought up by the upkeep).
[[nodiscard]] QString createScript();

// stock_balances: the live ledger rows of stocks summed per (item, branch), kept by triggers on
// stocks so that a balance is read without walking an item's whole history. The table, its
// index and triggers; safe to run on a database that has them.
[[nodiscard]] QString stockBalancesScript();
// Rebuilds stock_balances from the ledger (for a file written before it existed).
[[nodiscard]] QString stockBalancesRefillSql();

} // namespace Schema

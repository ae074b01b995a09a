#pragma once

#include "foundation/utils/app_exception.h"
#include "data/local/sql_value.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

struct ColumnInfo;
struct TableInfo;
class DatabaseConnection;
class ResultRow;

// One column of a row or companion about to be written, in declaration order.
struct ColumnValue
{
    int index;
    QLatin1StringView name;
    SqlValue value;
};
using ColumnValues = QList<ColumnValue>;

struct IntegrityProblem
{
    QString field;
    QString message;

    bool operator==(const IntegrityProblem &other) const = default;
};
using IntegrityProblems = QList<IntegrityProblem>;

enum class InsertMode { Insert, InsertOrIgnore, InsertOrReplace };

// A row or companion refused before any SQL ran; rolls back an enclosing transaction like any
// other throw.
class InvalidDataException final : public AppException
{
public:
    using AppException::AppException;
};

// "Sorry, <text form> cannot be used for that because: " and one "• field: problem" line each.
[[nodiscard]] QString integrityErrorText(const QString &textForm,
                                         const IntegrityProblems &problems);

// A column of a table object; it names the table by the object's alias when it has one.
class Column final
{
public:
    Column(const ColumnInfo &info, const QString &tableName);

    [[nodiscard]] const ColumnInfo &info() const { return *m_info; }
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString fieldName() const;
    [[nodiscard]] QString tableName() const { return m_tableName; }
    [[nodiscard]] QString escapedName() const;
    [[nodiscard]] QString qualifiedName() const;

    bool operator==(const Column &other) const;

private:
    const ColumnInfo *m_info;
    QString m_tableName;
};

// What every generated table class shares: names, columns, key, integrity checks and the SQL of
// its writes. The SQL is built from the registry's names only; every value is a bound parameter.
class TableBase
{
public:
    [[nodiscard]] const TableInfo &info() const { return *m_info; }
    [[nodiscard]] QString actualTableName() const;
    [[nodiscard]] QString aliasedName() const;
    [[nodiscard]] QList<Column> columns() const;
    [[nodiscard]] QList<Column> primaryKey() const;
    [[nodiscard]] Column column(int index) const;

    // Same table class under the same name.
    bool operator==(const TableBase &other) const;

protected:
    TableBase(const TableInfo &info, const QString &alias);
    TableBase(const TableBase &) = default;
    TableBase &operator=(const TableBase &) = default;
    ~TableBase() = default;

    [[nodiscard]] IntegrityProblems validate(const ColumnValues &values, bool isInserting) const;
    [[noreturn]] void refuse(const QString &textForm, const IntegrityProblems &problems) const;

    qint64 insertColumns(DatabaseConnection &db, const ColumnValues &values, InsertMode mode) const;
    void upsertColumns(DatabaseConnection &db, const ColumnValues &values) const;
    int updateColumns(DatabaseConnection &db, const ColumnValues &values, const QString &where,
                      const SqlArgs &args) const;
    bool replaceColumns(DatabaseConnection &db, const ColumnValues &values) const;
    [[nodiscard]] QList<ResultRow> selectRows(DatabaseConnection &db, const QString &where,
                                              const SqlArgs &args) const;
    [[nodiscard]] std::optional<ResultRow>
    selectFirstRow(DatabaseConnection &db, const QString &where, const SqlArgs &args) const;

    // Reads one column of a result row, under prefix + "." + name when a prefix is given.
    [[nodiscard]] SqlValue read(const ResultRow &row, const QString &prefix, int column,
                                bool required) const;

private:
    [[nodiscard]] QString selectSql(const QString &where) const;

    const TableInfo *m_info;
    QString m_alias;
};

[[nodiscard]] size_t qHash(const TableBase &table, size_t seed = 0) noexcept;

// Any table of the registry, written from column values rather than a companion: for writers
// driven by declarations, such as the mirrors.
class RegistryTable final : public TableBase
{
public:
    explicit RegistryTable(const TableInfo &info);

    // Insert, or update the given columns of the row with the same key; refused before any SQL
    // runs as a companion with the same fields would be.
    void upsert(DatabaseConnection &db, const ColumnValues &values) const;
};

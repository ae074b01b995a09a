/*
 * Generates the typed declarations of a table from a single list of its columns. The list hands
 * each column to a macro, which pastes the type or kind token onto a prefix to choose the C++
 * code, so the choices are made by the preprocessor. The same list yields the row's fields, the
 * insert arguments, the companion's fields, the column indexes and the getters, which keeps them
 * all in one order. Rows and companions turn into ColumnValues, the form that the writes of
 * TableBase take.
 */
#pragma once

// Expands one table of schema_registry.inc into its row struct, companion and table class.
// Family headers under tables/ use it as BD_TABLE_Stocks(BD_DECLARE_TABLE); the members are
// defined in tables/generated_tables.cpp.

#include "data/local/result_row.h"
#include "data/local/schema_registry.h"
#include "data/local/sql_value.h"
#include "data/local/table_base.h"
#include "data/local/value.h"

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>

class DatabaseConnection;

// Chosen by pasting the type token onto BD_VALUE_TYPE_, so a token without a line here fails to
// compile. These are bare types; the kind decides whether a row's field can be NULL.
#define BD_VALUE_TYPE_Text QString
#define BD_VALUE_TYPE_Int qint64
#define BD_VALUE_TYPE_Real double
#define BD_VALUE_TYPE_Bool bool

// A stored row has a value in Req, Def and Auto columns alike, so a row holds all three as a plain
// T. What sets Req apart shows only in the insert arguments below.
#define BD_ROW_WRAP_Req(T) T
#define BD_ROW_WRAP_Def(T) T
#define BD_ROW_WRAP_Auto(T) T
// An empty optional stands for NULL, which keeps it distinct from 0, false or an empty text.
#define BD_ROW_WRAP_Opt(T) std::optional<T>

// Only Req produces a member. The other kinds expand to nothing, semicolon included, so InsertArgs
// lists just the fields that the caller has to supply.
#define BD_INSERT_ARG_Req(T, field) Required<T> field;
#define BD_INSERT_ARG_Def(T, field)
#define BD_INSERT_ARG_Auto(T, field)
#define BD_INSERT_ARG_Opt(T, field)

// A Req column qty of type Int becomes "qint64 qty{};" and an Opt column note of type Text becomes
// "std::optional<QString> note{};". The braces give plain numbers a defined start of 0 and bools
// one of false. The parameters def and uniq play no part here but must be accepted, because the
// column list passes the same six arguments to whichever macro it is given.
#define BD_ROW_FIELD(field, sql, type, kind, def, uniq)                                            \
    BD_ROW_WRAP_##kind(BD_VALUE_TYPE_##type) field{};
// The kind is ignored: every column gets a Value, which can be absent, so a companion may carry
// only part of a row. Whether a missing or NULL field is acceptable is a matter for
// validateIntegrity(), not for the field's type.
#define BD_COMPANION_FIELD(field, sql, type, kind, def, uniq) Value<BD_VALUE_TYPE_##type> field{};
// The kind selects the macro, and the type token becomes a C++ type on the way, so a Req column
// item of type Text yields "Required<QString> item;".
#define BD_INSERT_ARG(field, sql, type, kind, def, uniq)                                           \
    BD_INSERT_ARG_##kind(BD_VALUE_TYPE_##type, field)
// The values count from 0 in list order. TableBase::column() uses them as indexes into the columns
// of TableInfo, so that array must follow the same order, or a getter would name a different
// column.
#define BD_COLUMN_ENUM(field, sql, type, kind, def, uniq) field##Index,
// For qty this gives a method qty() that returns column(qtyIndex). Going through
// TableBase::column() makes the result carry the object's alias: on a table aliased as s, the
// column's qualified name is "s"."qty".
#define BD_COLUMN_GETTER(field, sql, type, kind, def, uniq)                                        \
    [[nodiscard]] Column field() const                                                             \
    {                                                                                              \
        return column(field##Index);                                                               \
    }

// Row and companion come first because the table class names both. InsertArgs is an aggregate, so
// callers can write insert({.item = a, .qty = b}); C++ wants such fields in declaration order,
// which is column order. Notes inside the macro must use the block form, since a line comment
// would swallow the joined lines after it. createAlias() returns a new object and leaves the
// current one as it was. Row equality compares every field, and the qHash declared beside it lets
// rows serve as keys of QHash and QSet.
#define BD_DECLARE_TABLE(Name, sql, RowClass, CompanionClass, keyKind, key, uniqueKey)             \
    struct RowClass                                                                                \
    {                                                                                              \
        BD_COLUMNS_##Name(BD_ROW_FIELD)                                                            \
                                                                                                   \
            /* Every column by SQL name; nullToAbsent leaves NULL fields out. */                   \
            [[nodiscard]] ColumnValues toColumns(bool nullToAbsent = false) const;                 \
        [[nodiscard]] nlohmann::ordered_json toJson() const;                                       \
        [[nodiscard]] QString toString() const;                                                    \
        bool operator==(const RowClass &other) const = default;                                    \
    };                                                                                             \
    [[nodiscard]] size_t qHash(const RowClass &row, size_t seed = 0) noexcept;                     \
                                                                                                   \
    struct CompanionClass                                                                          \
    {                                                                                              \
        struct InsertArgs                                                                          \
        {                                                                                          \
            BD_COLUMNS_##Name(BD_INSERT_ARG)                                                       \
        };                                                                                         \
                                                                                                   \
        BD_COLUMNS_##Name(BD_COMPANION_FIELD)                                                      \
                                                                                                   \
            /* The insert form: the required fields are given, every other field is absent. */     \
            [[nodiscard]] static CompanionClass insert(InsertArgs args);                           \
        /* The present fields by SQL name, a present NULL included. */                             \
        [[nodiscard]] ColumnValues toColumns() const;                                              \
        [[nodiscard]] QString toString() const;                                                    \
        bool operator==(const CompanionClass &other) const = default;                              \
    };                                                                                             \
                                                                                                   \
    class Name##Table final : public TableBase                                                     \
    {                                                                                              \
    public:                                                                                        \
        using Row = RowClass;                                                                      \
        using Companion = CompanionClass;                                                          \
        enum ColumnIndex : int { BD_COLUMNS_##Name(BD_COLUMN_ENUM) };                              \
                                                                                                   \
        explicit Name##Table(const QString &alias = {});                                           \
        [[nodiscard]] Name##Table createAlias(const QString &alias) const                          \
        {                                                                                          \
            return Name##Table(alias);                                                             \
        }                                                                                          \
        BD_COLUMNS_##Name(BD_COLUMN_GETTER)                                                        \
                                                                                                   \
            /* Throws DatabaseException when a NOT NULL column is missing or NULL. */              \
            [[nodiscard]] Row map(const ResultRow &row, const QString &tablePrefix = {}) const;    \
        [[nodiscard]] IntegrityProblems validateIntegrity(const Row &row,                          \
                                                          bool isInserting = false) const;         \
        [[nodiscard]] IntegrityProblems validateIntegrity(const Companion &companion,              \
                                                          bool isInserting = false) const;         \
                                                                                                   \
        /* Writes throw InvalidDataException before any SQL runs, DatabaseException after. */      \
        /* insert returns SQLite's rowid of the new row. */                                        \
        qint64 insert(DatabaseConnection &db, const Companion &companion,                          \
                      InsertMode mode = InsertMode::Insert) const;                                 \
        qint64 insert(DatabaseConnection &db, const Row &row,                                      \
                      InsertMode mode = InsertMode::Insert) const;                                 \
        /* Insert, or update the present columns of the row with the same key. */                  \
        void upsert(DatabaseConnection &db, const Companion &companion) const;                     \
        void upsert(DatabaseConnection &db, const Row &row) const;                                 \
        /* Writes the present fields into the rows matching where; returns the rows changed. */    \
        int update(DatabaseConnection &db, const Companion &companion, const QString &where,       \
                   const SqlArgs &args = {}) const;                                                \
        /* Writes every column of the row with the same key, NULLs included. */                    \
        bool replace(DatabaseConnection &db, const Row &row) const;                                \
        /* where may end with ORDER BY or LIMIT; its values are bound from args. */                \
        [[nodiscard]] QList<Row> select(DatabaseConnection &db, const QString &where = {},         \
                                        const SqlArgs &args = {}) const;                           \
        /* The first row select would give, or none. */                                            \
        [[nodiscard]] std::optional<Row> selectOne(DatabaseConnection &db, const QString &where,   \
                                                   const SqlArgs &args = {}) const;                \
    };

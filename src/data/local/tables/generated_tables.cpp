// Members of every row, companion and table class, expanded from schema_registry.inc.

#include "data/local/tables/catalogue_tables.h"
#include "data/local/tables/customer_supplier_tables.h"
#include "data/local/tables/dining_job_tables.h"
#include "data/local/tables/finance_tables.h"
#include "data/local/tables/help_tables.h"
#include "data/local/tables/loyalty_tables.h"
#include "data/local/tables/order_tables.h"
#include "data/local/tables/pending_sync_tables.h"
#include "data/local/tables/production_tables.h"
#include "data/local/tables/purchase_tables.h"
#include "data/local/tables/settings_tables.h"
#include "data/local/tables/stock_tables.h"
#include "data/local/tables/unit_tables.h"

#include "data/local/database_connection.h"

#include <QHashFunctions>
#include <QLocale>

#include <nlohmann/json.hpp>

#include <cmath>
#include <utility>

namespace {

using Json = nlohmann::ordered_json;

// Numbers print as the query layer's own text form does: a whole double keeps ".0".
QString textOf(double value)
{
    // NaN has to be caught first: it compares false with everything, so the range test and the
    // whole-number test below would both let it through to the plain decimal form.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The sign is dropped only for the range test; the printing calls below still get the signed
    // value, so -2.5 comes out as "-2.5".
    const double magnitude = std::abs(value);
    // Very large and very small magnitudes switch to exponent form, so 1e21 prints as "1e+21". The
    // test for more than 0 keeps zero out of the small range; without it 0 would take this branch
    // instead of printing as "0.0".
    if (magnitude >= 1e21 || (magnitude < 1e-6 && magnitude > 0))
        return QString::number(value, 'e', QLocale::FloatingPointShortest);
    // A whole value has no fraction to print, so the ".0" is added by hand: 1500 gives "1500.0".
    // That keeps a double distinguishable from a qint64 column, which prints "1500".
    if (value == std::trunc(value))
        return QString::number(value, 'f', 0) + QStringLiteral(".0");
    // The shortest form uses the fewest digits that still read back as the same double, so 0.1
    // prints as "0.1" and not with a tail of rounding digits.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// Text goes out without quotes or escaping, so the string "null" looks the same as an absent
// optional and a comma inside a value looks like a separator. The result is for reading, not for
// parsing back.
QString textOf(const QString &value)
{
    return value;
}

// The argument type must match an overload exactly. A plain int converts equally well to qint64,
// double and bool, so passing one would not compile.
QString textOf(qint64 value)
{
    return QString::number(value);
}

// A bare string literal would land here and print "true", because pointer to bool is a standard
// conversion and beats the conversion to QString. Wrap literals in a QString before passing them.
QString textOf(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The order of definitions matters: a template finds only the overloads declared above it, and
// argument-dependent lookup adds nothing for built-in types such as qint64. Keep the plain
// overloads before this one, and this one before the Value overload, so that a Value holding an
// optional resolves too.
template<typename T>
QString textOf(const std::optional<T> &value)
{
    return value ? textOf(*value) : QStringLiteral("null");
}

// Keeps three cases apart: a present 5 prints "Value(5)", a present but empty optional prints
// "Value(null)", and a column that was not set prints "Value.absent()".
template<typename T>
QString textOf(const Value<T> &value)
{
    return value.isPresent() ? QStringLiteral("Value(") + textOf(value.value()) + QLatin1Char(')')
                             : QStringLiteral("Value.absent()");
}

// The flag is taken by reference so that it carries over from one expanded call to the next within
// a toString: the first call writes "id: 5" and clears it, and later calls put ", " in front. It
// must start as true for each new text.
template<typename T>
void appendField(QString &text, bool &first, const char *field, const T &value)
{
    if (!first)
        text += QStringLiteral(", ");
    first = false;
    text += QLatin1StringView(field) + QStringLiteral(": ") + textOf(value);
}

// A companion of a table keyed by text also shows SQLite's rowid, which stays absent.
void appendRowid(QString &text, bool &first)
{
    appendField(text, first, "rowid", Value<qint64>());
}

// toStdString encodes as UTF-8, the encoding the JSON library expects of its strings.
Json jsonOf(const QString &value)
{
    return value.toStdString();
}

Json jsonOf(qint64 value)
{
    return value;
}

// Doubles stay floating-point in the JSON, so 5.0 is written as 5.0 and not 5. JSON has no form
// for NaN or infinity, and the library writes either as null when the value is dumped.
Json jsonOf(double value)
{
    return value;
}

// Needed as an overload of its own: without it a bool would convert equally well to qint64 and to
// double, and the call would be ambiguous.
Json jsonOf(bool value)
{
    return value;
}

// An empty optional becomes an explicit null, so the key still appears in the object.
// Json(nullptr) spells the type out because both arms of the conditional must agree on one.
template<typename T>
Json jsonOf(const std::optional<T> &value)
{
    return value ? jsonOf(*value) : Json(nullptr);
}

// The seed passed in is the hash of the columns before this one. Chaining it makes the result
// depend on the column order as well as on the values.
template<typename T>
size_t hashWith(size_t seed, const T &value)
{
    return qHashMulti(seed, value);
}

// The presence flag is hashed along with the value, so an empty optional feeds different input
// from one holding 0 or an empty string. For an optional column the compiler picks this overload
// over the general one because it is the more specialised.
template<typename T>
size_t hashWith(size_t seed, const std::optional<T> &value)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

SqlValue sqlOf(const QString &value)
{
    return value;
}

SqlValue sqlOf(qint64 value)
{
    return value;
}

SqlValue sqlOf(double value)
{
    return value;
}

SqlValue sqlOf(bool value)
{
    return value;
}

// A default SqlValue is the null that putRowColumn looks for with isNull, so an empty optional is
// what nullToAbsent can leave out.
template<typename T>
SqlValue sqlOf(const std::optional<T> &value)
{
    return value ? sqlOf(*value) : SqlValue();
}

// With nullToAbsent set, a null column is left out of the list altogether; otherwise it is kept as
// an explicit null. The index belongs to the column and not to the list position: if the third of
// four columns is null and skipped, the entries carry the indexes 0, 1 and 3.
template<typename T>
void putRowColumn(ColumnValues &out, int index, const char *name, const T &value, bool nullToAbsent)
{
    SqlValue sql = sqlOf(value);
    if (!(nullToAbsent && sql.isNull()))
        out << ColumnValue{index, QLatin1StringView(name), std::move(sql)};
}

// Only absence leaves a column out. A present Value holding an empty optional is kept as SQL null,
// which is how an update can clear a column while leaving the others untouched.
template<typename T>
void putCompanionColumn(ColumnValues &out, int index, const char *name, const Value<T> &value)
{
    if (value.isPresent())
        out << ColumnValue{index, QLatin1StringView(name), sqlOf(value.value())};
}

// These overloads are chosen by the type of the field being filled, so the C++ type declared for a
// column decides which SqlValue reader is used.
void assign(QString &field, const SqlValue &value)
{
    field = value.toText();
}

void assign(qint64 &field, const SqlValue &value)
{
    field = value.toInt();
}

void assign(double &field, const SqlValue &value)
{
    field = value.toDouble();
}

void assign(bool &field, const SqlValue &value)
{
    field = value.toBool();
}

// Null is tested before the conversion, because the plain overloads have no way to report it and
// the field would end up holding a value. Anything else is read through the overload for T, which
// is why this template stands below them.
template<typename T>
void assign(std::optional<T> &field, const SqlValue &value)
{
    if (value.isNull()) {
        field.reset();
        return;
    }
    T read{};
    assign(read, value);
    field = std::move(read);
}

} // namespace

// The column's kind is pasted onto this name to give the last argument of read when a row is
// mapped; only Opt passes false. A new kind needs an entry here and in BD_INSERT_ASSIGN, or the
// expansion will not compile.
#define BD_READ_REQUIRED_Req true
#define BD_READ_REQUIRED_Def true
#define BD_READ_REQUIRED_Auto true
#define BD_READ_REQUIRED_Opt false

// Only Req columns are taken from InsertArgs. The other kinds expand to nothing, so their fields
// keep what the default-constructed companion holds until the caller sets them. Moving is fine
// because insert owns its by-value bd_args.
#define BD_INSERT_ASSIGN_Req(field) bd_companion.field = std::move(bd_args.field.value);
#define BD_INSERT_ASSIGN_Def(field)
#define BD_INSERT_ASSIGN_Auto(field)
#define BD_INSERT_ASSIGN_Opt(field)

// Chosen by the table's key kind. It runs after the columns, so rowid is the last entry in the
// text of a TextKey companion, and AutoKey adds nothing.
#define BD_ROWID_TEXT_TextKey(text, first) appendRowid(text, first);
#define BD_ROWID_TEXT_AutoKey(text, first)

// The column macros share one parameter list, so that a table's column list can be expanded with
// any of them. Each relies on locals of the function around it; their bd_ prefix keeps them from
// hiding a column field of the same name.
#define BD_DEF_ROW_COLUMN(field, sql, type, kind, def, uniq)                                       \
    putRowColumn(bd_out, bd_index++, sql, field, nullToAbsent);
// bd_index advances for absent columns too, since the increment sits in the call and not behind
// the presence test. Indexes therefore match those of the row's toColumns.
#define BD_DEF_COMPANION_COLUMN(field, sql, type, kind, def, uniq)                                 \
    putCompanionColumn(bd_out, bd_index++, sql, field);
// The label is the C++ field name, not the SQL column name. The JSON keys below follow the same
// rule, so renaming a field changes both outputs.
#define BD_DEF_TEXT(field, sql, type, kind, def, uniq)                                             \
    appendField(bd_text, bd_first, #field, field);
// The ordered JSON type keeps keys in insertion order, so they follow the column list.
#define BD_DEF_JSON(field, sql, type, kind, def, uniq) bd_json[#field] = jsonOf(field);
// qHash is a free function, so the field is reached through bd_row, and each column's result
// becomes the seed of the next.
#define BD_DEF_HASH(field, sql, type, kind, def, uniq) bd_seed = hashWith(bd_seed, bd_row.field);
#define BD_DEF_INSERT(field, sql, type, kind, def, uniq) BD_INSERT_ASSIGN_##kind(field)
// Columns are read by position in list order, starting at 0, the same numbering toColumns uses.
// Reordering the column list therefore shifts reading and writing together.
#define BD_DEF_MAP(field, sql, type, kind, def, uniq)                                              \
    assign(bd_result.field, read(bd_row, bd_prefix, bd_index++, BD_READ_REQUIRED_##kind));

// Each write turns its row or companion into columns, validates them and passes problems to refuse
// before the database call. No return follows refuse, so stopping the write rests with it. insert,
// upsert and replace validate as an insertion (true), update as a change (false), since its
// companion may carry a single column. insert and upsert send a row without its null columns.
// replace validates that same shorter list but writes toColumns(false), so null fields are part of
// what it sends.
#define BD_DEFINE_TABLE(Name, sql, RowClass, CompanionClass, keyKind, key, uniqueKey)              \
    ColumnValues RowClass::toColumns(bool nullToAbsent) const                                      \
    {                                                                                              \
        ColumnValues bd_out;                                                                       \
        int bd_index = 0;                                                                          \
        BD_COLUMNS_##Name(BD_DEF_ROW_COLUMN) return bd_out;                                        \
    }                                                                                              \
    Json RowClass::toJson() const                                                                  \
    {                                                                                              \
        Json bd_json = Json::object();                                                             \
        BD_COLUMNS_##Name(BD_DEF_JSON) return bd_json;                                             \
    }                                                                                              \
    QString RowClass::toString() const                                                             \
    {                                                                                              \
        QString bd_text = QStringLiteral(#RowClass "(");                                           \
        bool bd_first = true;                                                                      \
        BD_COLUMNS_##Name(BD_DEF_TEXT) return bd_text + QLatin1Char(')');                          \
    }                                                                                              \
    size_t qHash(const RowClass &bd_row, size_t bd_seed) noexcept                                  \
    {                                                                                              \
        BD_COLUMNS_##Name(BD_DEF_HASH) return bd_seed;                                             \
    }                                                                                              \
    CompanionClass CompanionClass::insert(InsertArgs bd_args)                                      \
    {                                                                                              \
        CompanionClass bd_companion;                                                               \
        BD_COLUMNS_##Name(BD_DEF_INSERT) return bd_companion;                                      \
    }                                                                                              \
    ColumnValues CompanionClass::toColumns() const                                                 \
    {                                                                                              \
        ColumnValues bd_out;                                                                       \
        int bd_index = 0;                                                                          \
        BD_COLUMNS_##Name(BD_DEF_COMPANION_COLUMN) return bd_out;                                  \
    }                                                                                              \
    QString CompanionClass::toString() const                                                       \
    {                                                                                              \
        QString bd_text = QStringLiteral(#CompanionClass "(");                                     \
        bool bd_first = true;                                                                      \
        BD_COLUMNS_##Name(BD_DEF_TEXT) BD_ROWID_TEXT_##keyKind(bd_text, bd_first) return bd_text   \
            + QLatin1Char(')');                                                                    \
    }                                                                                              \
    Name##Table::Name##Table(const QString &alias)                                                 \
        : TableBase(Schema::table(TableId::Name), alias)                                           \
    {}                                                                                             \
    RowClass Name##Table::map(const ResultRow &bd_row, const QString &bd_prefix) const             \
    {                                                                                              \
        RowClass bd_result;                                                                        \
        int bd_index = 0;                                                                          \
        BD_COLUMNS_##Name(BD_DEF_MAP) return bd_result;                                            \
    }                                                                                              \
    IntegrityProblems Name##Table::validateIntegrity(const Row &row, bool isInserting) const       \
    {                                                                                              \
        return validate(row.toColumns(true), isInserting);                                         \
    }                                                                                              \
    IntegrityProblems Name##Table::validateIntegrity(const Companion &companion, bool isInserting) \
        const                                                                                      \
    {                                                                                              \
        return validate(companion.toColumns(), isInserting);                                       \
    }                                                                                              \
    qint64 Name##Table::insert(DatabaseConnection &db, const Companion &companion,                 \
                               InsertMode mode) const                                              \
    {                                                                                              \
        const ColumnValues values = companion.toColumns();                                         \
        if (const IntegrityProblems problems = validate(values, true); !problems.isEmpty())        \
            refuse(companion.toString(), problems);                                                \
        return insertColumns(db, values, mode);                                                    \
    }                                                                                              \
    qint64 Name##Table::insert(DatabaseConnection &db, const Row &row, InsertMode mode) const      \
    {                                                                                              \
        const ColumnValues values = row.toColumns(true);                                           \
        if (const IntegrityProblems problems = validate(values, true); !problems.isEmpty())        \
            refuse(row.toString(), problems);                                                      \
        return insertColumns(db, values, mode);                                                    \
    }                                                                                              \
    void Name##Table::upsert(DatabaseConnection &db, const Companion &companion) const             \
    {                                                                                              \
        const ColumnValues values = companion.toColumns();                                         \
        if (const IntegrityProblems problems = validate(values, true); !problems.isEmpty())        \
            refuse(companion.toString(), problems);                                                \
        upsertColumns(db, values);                                                                 \
    }                                                                                              \
    void Name##Table::upsert(DatabaseConnection &db, const Row &row) const                         \
    {                                                                                              \
        const ColumnValues values = row.toColumns(true);                                           \
        if (const IntegrityProblems problems = validate(values, true); !problems.isEmpty())        \
            refuse(row.toString(), problems);                                                      \
        upsertColumns(db, values);                                                                 \
    }                                                                                              \
    int Name##Table::update(DatabaseConnection &db, const Companion &companion,                    \
                            const QString &where, const SqlArgs &args) const                       \
    {                                                                                              \
        const ColumnValues values = companion.toColumns();                                         \
        if (const IntegrityProblems problems = validate(values, false); !problems.isEmpty())       \
            refuse(companion.toString(), problems);                                                \
        return updateColumns(db, values, where, args);                                             \
    }                                                                                              \
    bool Name##Table::replace(DatabaseConnection &db, const Row &row) const                        \
    {                                                                                              \
        if (const IntegrityProblems problems = validate(row.toColumns(true), true);                \
            !problems.isEmpty())                                                                   \
            refuse(row.toString(), problems);                                                      \
        return replaceColumns(db, row.toColumns(false));                                           \
    }                                                                                              \
    QList<RowClass> Name##Table::select(DatabaseConnection &db, const QString &where,              \
                                        const SqlArgs &args) const                                 \
    {                                                                                              \
        QList<RowClass> rows;                                                                      \
        for (const ResultRow &row : selectRows(db, where, args))                                   \
            rows << map(row);                                                                      \
        return rows;                                                                               \
    }                                                                                              \
    std::optional<RowClass> Name##Table::selectOne(DatabaseConnection &db, const QString &where,   \
                                                   const SqlArgs &args) const                      \
    {                                                                                              \
        const std::optional<ResultRow> row = selectFirstRow(db, where, args);                      \
        return row ? std::optional<RowClass>(map(*row)) : std::nullopt;                            \
    }

// A table added to the schema list gets its members here, provided the header declaring its
// classes is included above. When reading, select keeps the order selectRows yields and returns an
// empty list for no match, while selectOne returns nullopt.
BD_SCHEMA_TABLES(BD_DEFINE_TABLE)

StocksCompanion copyWith(const StocksCompanion &companion, const std::optional<Value<qint64>> &id,
                         const std::optional<Value<QString>> &branch)
{
    // The two layers mean different things: an empty optional keeps the companion's own value,
    // while an optional holding an absent Value makes the column absent in the copy. The companion
    // passed in is not changed.
    StocksCompanion copy = companion;
    if (id)
        copy.id = *id;
    if (branch)
        copy.branch = *branch;
    return copy;
}

/*
 * Translates rows between cloud JSON and local table columns in both directions, led by the field
 * declarations of a collection rather than by code for each table. On a pull, mirrorColumns turns
 * a cloud row into column values and upsertMirrored adds the key and writes them. On a push,
 * payloadOf turns column values back into JSON. Values are matched to columns by their index in
 * the table, and a collection without a local table makes each of these three throw.
 */
#include "data/sync/remote/cloud_mapping.h"

#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/schema_registry.h"
#include "data/sync/remote/cloud_row.h"
#include "data/sync/sync_mappers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// The column's place in the table, compared as the declarations spell it: no text is made for
// each field of each row.
int columnOf(const TableInfo &table, const char *column)
{
    for (int i = 0; i < int(table.columns.size()); ++i) {
        if (std::strcmp(table.columns[i].name, column) == 0)
            return i;
    }
    // payloadOf uses the result as an index straight away, so a kept field has to name a column
    // that exists in the table.
    return -1;
}

using CloudRow::field;

// A missing table is an error in the declarations, not in the data, hence a logic_error.
const TableInfo &tableOf(const CloudCollection &collection)
{
    const TableInfo *table = collection.table();
    if (!table)
        throw std::logic_error(std::string(collection.name) + " has no local table");
    return *table;
}

// An integer as it is, another number cut to its whole part, any other value parsed from its
// text as an integer.
std::optional<qint64> truncated(const Json &row, const char *key)
{
    const Json &value = field(row, key);
    if (value.is_null())
        return std::nullopt;
    // Tested before is_number, which is also true for integers: going through double would lose
    // digits above 2^53.
    if (value.is_number_integer())
        return value.get<qint64>();
    // Cuts towards zero: 12.9 gives 12 and -12.9 gives -12.
    if (value.is_number())
        return qint64(std::trunc(value.get<double>()));
    return CloudRow::integerOfText(value);
}

// The allowed values are one string parted by bars. The comparison is exact and case-sensitive:
// with "a|b", "b" is kept while "B" and "c" become the fallback.
QString choiceOf(const CloudField &spec, const Json &row)
{
    const QString text = CloudRow::textOrEmpty(row, spec.name);
    const QStringList choices = QString::fromLatin1(spec.choices).split(QLatin1Char('|'));
    return choices.contains(text) ? text : QString::fromLatin1(spec.fallback);
}

// Picks the conversion by the field's declared read kind, not by the column's type. None and Key
// have no column value and end in the throw below, so callers must leave such fields out first.
SqlValue pulledValue(const CloudField &spec, const Json &row)
{
    using namespace CloudRow;
    const char *key = spec.name;
    switch (spec.read) {
    case CloudRead::None:
    case CloudRead::Key:
        break;
    case CloudRead::Text:
        return text(row, key);
    case CloudRead::TextOrEmpty:
        return textOrEmpty(row, key);
    case CloudRead::TextOr:
        return text(row, key).value_or(QString::fromLatin1(spec.fallback));
    // Unlike TextOr, which falls back only when there is no text at all, this also replaces an
    // empty text.
    case CloudRead::NonEmptyTextOr: {
        const QString value = textOrEmpty(row, key);
        return value.isEmpty() ? QString::fromLatin1(spec.fallback) : value;
    }
    case CloudRead::TextChoice:
        return choiceOf(spec, row);
    case CloudRead::RefId:
        return refId(field(row, key));
    case CloudRead::Whole:
        return moneyToInt(row, key);
    case CloudRead::WholeOrNull:
        return intOrNull(row, key);
    case CloudRead::TruncatedOrNull:
        return truncated(row, key);
    case CloudRead::TruncatedOrZero:
        return truncated(row, key).value_or(0);
    case CloudRead::IntegerTextOrZero:
        return integerOfText(field(row, key)).value_or(0);
    case CloudRead::Real:
        return SyncMappers::doubleOrNull(field(row, key));
    case CloudRead::Bool:
        return boolOf(row, key);
    case CloudRead::BoolOrTrue:
        return boolOrDefault(row, key, true);
    case CloudRead::BoolOrFalse:
        return boolOrDefault(row, key, false);
    case CloudRead::Time:
        return isoToUnix(row, key);
    case CloudRead::TimeOrNull:
        return unixOrNull(row, key);
    }
    // The switch has no default case, so a compiler can warn when a new read kind is not handled;
    // at run time such a kind ends here.
    throw std::logic_error(std::string("no column value for ") + key);
}

// A column's DEFAULT constant as a value: a number, or a quoted text.
SqlValue defaultOf(const ColumnInfo &column)
{
    const QString written = QString::fromLatin1(column.defaultSql);
    // Drops the first and last character, so 'abc' with its quotes becomes abc.
    if (written.startsWith(QLatin1Char('\'')))
        return written.mid(1, written.size() - 2);
    if (column.type == ColumnType::Real)
        return written.toDouble();
    // Bool columns come through here too: a default written as 1 becomes the integer 1, which
    // sentValue then turns into true.
    return written.toLongLong();
}

Json sentValue(const CloudField &spec, const ColumnInfo &column, const SqlValue &value)
{
    // A null is sent as an explicit JSON null, whatever the column's type.
    if (value.isNull())
        return nullptr;
    // Has to come before the switch on the column type, which would send a time held as an integer
    // as a bare number instead of ISO text.
    if (spec.read == CloudRead::Time || spec.read == CloudRead::TimeOrNull)
        return SyncMappers::unixToIso(value.toInt());
    switch (column.type) {
    case ColumnType::Bool:
        return value.toBool();
    case ColumnType::Int:
        return value.toInt();
    case ColumnType::Real:
        return value.toDouble();
    case ColumnType::Text:
        break;
    }
    return value.toText();
}

} // namespace

namespace CloudMapping {

// A field whose related collection is not among the declared ones gives no reference.
QList<ForeignKeyRef> fkRefsOf(const CloudCollection &collection)
{
    QList<ForeignKeyRef> refs;
    for (const CloudField &spec : collection.fields) {
        if (spec.related && CloudCollections::find(QLatin1StringView(spec.related)))
            refs.append({QString::fromLatin1(spec.name), QString::fromLatin1(spec.related)});
    }
    return refs;
}

ColumnValues mirrorColumns(const CloudCollection &collection, const Json &row)
{
    const TableInfo &table = tableOf(collection);
    ColumnValues columns;
    for (const CloudField &spec : collection.fields) {
        // The key is left out because upsertMirrored adds it itself; keeping it here would put
        // that column in the list twice.
        if (!spec.isKept() || spec.read == CloudRead::Key)
            continue;
        const int index = table.columnIndex(QString::fromLatin1(spec.column));
        columns.append(
            {index, QLatin1StringView(table.columns[index].name), pulledValue(spec, row)});
    }
    // Fields may be declared in another order than the table's columns, so the values are put into
    // table order.
    std::sort(columns.begin(), columns.end(),
              [](const ColumnValue &a, const ColumnValue &b) { return a.index < b.index; });
    return columns;
}

void upsertMirrored(DatabaseConnection &db, const CloudCollection &collection, const QString &key,
                    const ColumnValues &columns)
{
    const TableInfo &table = tableOf(collection);
    const int keyIndex = table.keyIndex();
    ColumnValues values;
    values.reserve(columns.size() + 1);
    values.append({keyIndex, QLatin1StringView(table.columns[keyIndex].name), key});
    values.append(columns);
    // The key was put first but need not be the table's first column: with key index 2 and columns
    // 0, 1 and 3, the list becomes 0, 1, 2, 3.
    std::sort(values.begin(), values.end(),
              [](const ColumnValue &a, const ColumnValue &b) { return a.index < b.index; });
    RegistryTable(table).upsert(db, values);
}

// The given columns may come in any order and need not be complete, as each field looks up its own
// value by index. Cost fields are left out altogether when withCosts is false, rather than sent as
// null.
Json payloadOf(const CloudCollection &collection, const ColumnValues &columns, bool withCosts)
{
    const TableInfo &table = tableOf(collection);
    // Returns a pointer into columns, or null when the column was not given; a column given with a
    // null value still counts as given.
    const auto given = [&](int index) -> const ColumnValue * {
        for (const ColumnValue &value : columns) {
            if (value.index == index)
                return &value;
        }
        return nullptr;
    };
    Json payload = Json::object();
    const ColumnValue *key = given(table.keyIndex());
    // Always present in the payload, as an empty text when the key column was not given.
    payload["local_id"] = key ? key->value.toText() : QString();
    for (const CloudField &spec : collection.fields) {
        if (!spec.isKept() || spec.read == CloudRead::Key || (spec.isCostOnly() && !withCosts))
            continue;
        // The recorder gives every record its branch.
        if (spec.isBranch())
            continue;
        const int index = columnOf(table, spec.column);
        const ColumnInfo &column = table.columns[index];
        // A given value wins, even a null one. A column not given is sent with its table default,
        // so that the cloud gets what a local insert would store; without a default the field is
        // missing from the payload.
        if (const ColumnValue *value = given(index))
            payload[spec.name] = sentValue(spec, column, value->value);
        else if (column.defaultSql)
            payload[spec.name] = sentValue(spec, column, defaultOf(column));
    }
    return payload;
}

} // namespace CloudMapping

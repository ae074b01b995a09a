/*
 * Turns column lists and table metadata into SQL text and runs it. Columns travel as indexes into
 * the TableInfo; their names go into the text quoted, while values are bound in the order their
 * marks appear. The write methods don't check integrity themselves: a caller runs validate() first
 * and hands any problems to refuse(), as RegistryTable::upsert() does. Insert texts are cached for
 * the whole process under a mutex, while the other statements are built anew for each call.
 */
#include "data/local/table_base.h"

#include "data/local/database_connection.h"
#include "data/local/result_row.h"
#include "data/local/schema_registry.h"

#include <QHash>
#include <QHashFunctions>
#include <QStringList>

#include <mutex>

namespace {

const QString kRequiredProblem = QStringLiteral("This value was required, but isn't present");
const QString kNullProblem = QStringLiteral(
    "This column is not nullable and doesn't have a default value. Null fields thus can't be "
    "inserted.");

// Quotes without escaping, so it fits only names that hold no double quote.
QString quoted(const char *name)
{
    return QLatin1Char('"') + QLatin1StringView(name) + QLatin1Char('"');
}

QString quotedAlias(QString alias)
{
    // An inner quote is doubled, so a"b becomes "a""b" and doesn't end the identifier early.
    alias.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + alias + QLatin1Char('"');
}

QString insertVerb(InsertMode mode)
{
    switch (mode) {
    case InsertMode::InsertOrIgnore:
        return QStringLiteral("INSERT OR IGNORE");
    case InsertMode::InsertOrReplace:
        return QStringLiteral("INSERT OR REPLACE");
    case InsertMode::Insert:
        break;
    }
    return QStringLiteral("INSERT");
}

QString buildInsertSql(const TableInfo &table, const ColumnValues &values, InsertMode mode)
{
    QString sql = insertVerb(mode) + QStringLiteral(" INTO ") + quoted(table.name);
    // SQLite's grammar has no empty column list, so a row made of defaults alone needs this
    // wording.
    if (values.isEmpty())
        return sql + QStringLiteral(" DEFAULT VALUES");
    QStringList names;
    // Names follow the order of values, so the n-th mark belongs to the n-th value, which is how
    // insertColumns() binds them.
    for (const ColumnValue &value : values)
        names << quoted(table.columns[value.index].name);
    return sql
           + QStringLiteral(" (%1) VALUES (%2)")
                 .arg(names.join(QStringLiteral(", ")), sqlPlaceholders(values.size()));
}

// The columns an insert writes, as a set of column indexes.
struct InsertShape
{
    // Compared and hashed by address, so a table needs one lasting TableInfo for its cached texts
    // to be found again.
    const TableInfo *table;
    InsertMode mode;
    // Bit i stands for column i, so columns 0 and 2 give 1 + 4 = 5.
    quint64 columns;

    bool operator==(const InsertShape &) const = default;
};

size_t qHash(const InsertShape &shape, size_t seed = 0) noexcept
{
    return qHashMulti(seed, shape.table, int(shape.mode), shape.columns);
}

// A table is written with few column sets (a sale writes the same ones every time), so their
// texts are kept and the connection's statement cache finds the prepared statement by them.
QString insertSql(const TableInfo &table, const ColumnValues &values, InsertMode mode)
{
    quint64 columns = 0;
    int previous = -1;
    for (const ColumnValue &value : values) {
        // Only a set in column order fits the key; anything else is built as given.
        if (value.index <= previous || value.index >= 64)
            return buildInsertSql(table, values, mode);
        // The order check above also rules out a repeated index, so one set of bits stands for
        // exactly one list of columns.
        columns |= quint64(1) << value.index;
        previous = value.index;
    }
    static std::mutex mutex;
    static QHash<InsertShape, QString> texts;
    const InsertShape shape{&table, mode, columns};
    // Held until the text has been copied into the return value, since an insert from another
    // thread may move the map's entries.
    std::lock_guard lock(mutex);
    auto found = texts.constFind(shape);
    if (found == texts.cend())
        found = texts.insert(shape, buildInsertSql(table, values, mode));
    return *found;
}

// True when validate() would find nothing; it runs before every write and allocates nothing.
bool isValid(const TableInfo &table, const ColumnValues &values, bool isInserting)
{
    quint64 given = 0;
    for (const ColumnValue &value : values) {
        // Returning false here only sends validate() on to its full check; it doesn't mean that a
        // problem exists.
        if (value.index >= 64)
            return false;
        if (value.value.isNull() && !table.columns[value.index].nullable)
            return false;
        given |= quint64(1) << value.index;
    }
    // An update may leave out required columns, since the row keeps their stored values.
    if (!isInserting)
        return true;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        // The i >= 64 test comes first because a shift by 64 or more is undefined. Inserts into a
        // wider table therefore go through the full check.
        if (i >= 64 || (!(given & (quint64(1) << i)) && table.columns[i].isRequired()))
            return false;
    }
    return true;
}

} // namespace

QString integrityErrorText(const QString &textForm, const IntegrityProblems &problems)
{
    QString text = QStringLiteral("Sorry, ") + textForm
                   + QStringLiteral(" cannot be used for that because: \n");
    for (const IntegrityProblem &problem : problems)
        text += QStringLiteral("• ") + problem.field + QStringLiteral(": ") + problem.message
                + QLatin1Char('\n');
    return text;
}

Column::Column(const ColumnInfo &info, const QString &tableName)
    : m_info(&info)
    , m_tableName(tableName)
{}

QString Column::name() const
{
    return QString::fromLatin1(m_info->name);
}

QString Column::fieldName() const
{
    return QString::fromLatin1(m_info->field);
}

QString Column::escapedName() const
{
    return quoted(m_info->name);
}

QString Column::qualifiedName() const
{
    // With table name s and column qty this gives "s"."qty".
    return quotedAlias(m_tableName) + QLatin1Char('.') + escapedName();
}

bool Column::operator==(const Column &other) const
{
    // The metadata is compared by address. The table name counts too, so the same column under two
    // aliases is two different columns.
    return m_info == other.m_info && m_tableName == other.m_tableName;
}

TableBase::TableBase(const TableInfo &info, const QString &alias)
    : m_info(&info)
    , m_alias(alias)
{}

QString TableBase::actualTableName() const
{
    return QString::fromLatin1(m_info->name);
}

QString TableBase::aliasedName() const
{
    return m_alias.isEmpty() ? actualTableName() : m_alias;
}

QList<Column> TableBase::columns() const
{
    QList<Column> out;
    const QString table = aliasedName();
    for (const ColumnInfo &column : m_info->columns)
        out << Column(column, table);
    return out;
}

QList<Column> TableBase::primaryKey() const
{
    return {column(m_info->keyIndex())};
}

Column TableBase::column(int index) const
{
    return Column(m_info->columns[index], aliasedName());
}

bool TableBase::operator==(const TableBase &other) const
{
    // Compares the names in effect, so an alias equal to the table's own name counts as no alias.
    return m_info == other.m_info && aliasedName() == other.aliasedName();
}

size_t qHash(const TableBase &table, size_t seed) noexcept
{
    // Uses the name in effect, as operator== does, so equal tables hash alike.
    return qHashMulti(seed, table.aliasedName(), table.actualTableName());
}

IntegrityProblems TableBase::validate(const ColumnValues &values, bool isInserting) const
{
    if (isValid(*m_info, values, isInserting))
        return {};
    IntegrityProblems problems;
    const auto &columns = m_info->columns;
    // Indexed by column, with nullptr for a column not given. The pointers lead into values and
    // are used only during this call.
    QList<const ColumnValue *> given(qsizetype(columns.size()), nullptr);
    for (const ColumnValue &value : values)
        given[value.index] = &value;
    for (qsizetype i = 0; i < qsizetype(columns.size()); ++i) {
        const ColumnInfo &column = columns[i];
        const QString field = QString::fromLatin1(column.field);
        // NULL and not given are separate problems: a NULL is refused on updates too, while a
        // missing column matters only to an insert. Problems come out in column order, whatever
        // the order of values.
        if (given[i] && given[i]->value.isNull() && !column.nullable)
            problems << IntegrityProblem{field, kNullProblem};
        else if (!given[i] && isInserting && column.isRequired())
            problems << IntegrityProblem{field, kRequiredProblem};
    }
    return problems;
}

void TableBase::refuse(const QString &textForm, const IntegrityProblems &problems) const
{
    throw InvalidDataException(integrityErrorText(textForm, problems));
}

qint64 TableBase::insertColumns(DatabaseConnection &db, const ColumnValues &values,
                                InsertMode mode) const
{
    Statement statement = db.prepare(insertSql(*m_info, values, mode));
    // Bind positions start at 1, so value 0 goes to the first mark.
    for (int i = 0; i < int(values.size()); ++i)
        statement.bind(i + 1, values.at(i).value);
    statement.exec();
    return db.lastInsertRowId();
}

void TableBase::upsertColumns(DatabaseConnection &db, const ColumnValues &values) const
{
    // The proposed row is the one SQLite calls "excluded".
    const QString excluded = QStringLiteral("excluded");
    const int key = m_info->keyIndex();
    QStringList names;
    QStringList assignments;
    QStringList stored;
    QStringList proposed;
    SqlArgs args;
    for (const ColumnValue &value : values) {
        const Column column(m_info->columns[value.index], excluded);
        names << column.escapedName();
        args << value.value;
        // The key takes part in the insert but not in the update, since a conflict means the
        // stored key already matches.
        if (value.index != key) {
            assignments << column.escapedName() + QStringLiteral(" = ") + column.qualifiedName();
            // Stored and proposed names are collected in step, because the comparison below pairs
            // them by position.
            stored << Column(m_info->columns[value.index], m_info->name).qualifiedName();
            proposed << column.qualifiedName();
        }
    }
    // For key id and column qty of a table items, the text ends in DO UPDATE SET "qty" =
    // "excluded"."qty" WHERE ("items"."qty") IS NOT ("excluded"."qty"). IS NOT treats two NULLs as
    // equal and, unlike <>, still sees a change from NULL to a value. On a conflict, columns
    // missing from values keep what the row holds.
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (%4) ")
                      .arg(quoted(m_info->name), names.join(QStringLiteral(", ")),
                           sqlPlaceholders(args.size()), quoted(m_info->columns[key].name));
    // A row that already holds these values is left alone: the commit then reports no change
    // of the table, and readers that follow it do not read again for nothing.
    sql += assignments.isEmpty()
               ? QStringLiteral("DO NOTHING")
               : QStringLiteral("DO UPDATE SET %1 WHERE (%2) IS NOT (%3)")
                     .arg(assignments.join(QStringLiteral(", ")), stored.join(QStringLiteral(", ")),
                          proposed.join(QStringLiteral(", ")));
    db.execute(sql, args);
}

int TableBase::updateColumns(DatabaseConnection &db, const ColumnValues &values,
                             const QString &where, const SqlArgs &whereArgs) const
{
    // UPDATE needs at least one assignment, so an empty list runs no SQL.
    if (values.isEmpty())
        return 0;
    QStringList assignments;
    SqlArgs args;
    for (const ColumnValue &value : values) {
        assignments << quoted(m_info->columns[value.index].name) + QStringLiteral(" = ?");
        args << value.value;
    }
    QString sql = QStringLiteral("UPDATE ") + quoted(m_info->name) + QStringLiteral(" SET ")
                  + assignments.join(QStringLiteral(", "));
    // A blank condition updates every row of the table.
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    // SET marks precede WHERE marks in the text, so the new values must come before the
    // condition's arguments.
    return db.execute(sql, args + whereArgs);
}

bool TableBase::replaceColumns(DatabaseConnection &db, const ColumnValues &values) const
{
    const int key = m_info->keyIndex();
    QStringList assignments;
    SqlArgs args;
    // Set aside while the rest is collected, because the key's mark comes last in the text. If the
    // list holds no key this stays NULL, and "= NULL" matches no row.
    SqlValue keyValue;
    for (const ColumnValue &value : values) {
        if (value.index == key) {
            keyValue = value.value;
            continue;
        }
        assignments << quoted(m_info->columns[value.index].name) + QStringLiteral(" = ?");
        args << value.value;
    }
    // A list with nothing but the key has nothing to set and gives false without looking for the
    // row.
    if (assignments.isEmpty())
        return false;
    args << keyValue;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(quoted(m_info->name), assignments.join(QStringLiteral(", ")),
                                 quoted(m_info->columns[key].name));
    return db.execute(sql, args) > 0;
}

QString TableBase::selectSql(const QString &where) const
{
    QString sql = QStringLiteral("SELECT * FROM ") + quoted(m_info->name);
    // Once aliased, SQLite knows the table only by the alias, so conditions must name it that way,
    // as qualifiedName() does for this object's columns.
    if (!m_alias.isEmpty())
        sql += QStringLiteral(" AS ") + quotedAlias(m_alias);
    // The text goes right after WHERE, so an ordering without a filter needs a condition in front,
    // such as 1 ORDER BY qty.
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

QList<ResultRow> TableBase::selectRows(DatabaseConnection &db, const QString &where,
                                       const SqlArgs &args) const
{
    return db.select(selectSql(where), args);
}

std::optional<ResultRow> TableBase::selectFirstRow(DatabaseConnection &db, const QString &where,
                                                   const SqlArgs &args) const
{
    return db.selectOne(selectSql(where), args);
}

SqlValue TableBase::read(const ResultRow &row, const QString &prefix, int column,
                         bool required) const
{
    const ColumnInfo &info = m_info->columns[column];
    // Prefix s and column qty look up "s.qty", which tells apart equally named columns of a join;
    // the query must have named its result columns that way.
    const QString name = prefix.isEmpty()
                             ? QString::fromLatin1(info.name)
                             : prefix + QLatin1Char('.') + QLatin1StringView(info.name);
    SqlValue value = row.value(name);
    // Only a required column throws; otherwise the NULL goes back to the caller.
    if (required && value.isNull()) {
        throw DatabaseException(QStringLiteral("Null or missing value for the non-nullable "
                                               "column %1.%2 (read as %3)")
                                    .arg(aliasedName(), QLatin1StringView(info.name), name));
    }
    return value;
}

RegistryTable::RegistryTable(const TableInfo &info)
    : TableBase(info, {})
{}

void RegistryTable::upsert(DatabaseConnection &db, const ColumnValues &values) const
{
    // Checked as an insert because the row may not exist yet, so required columns must be given
    // even when the call ends up updating a row.
    if (const IntegrityProblems problems = validate(values, true); !problems.isEmpty()) {
        QStringList fields;
        for (const ColumnValue &value : values) {
            // Built only on refusal, to give a text of the form Class(qty: 5, note: null).
            fields << QLatin1StringView(info().columns[value.index].field) + QStringLiteral(": ")
                          + (value.value.isNull() ? QStringLiteral("null") : value.value.toText());
        }
        refuse(QLatin1StringView(info().companionClass) + QLatin1Char('(')
                   + fields.join(QStringLiteral(", ")) + QLatin1Char(')'),
               problems);
    }
    upsertColumns(db, values);
}

/*
 * Brings the rows of one cloud collection into its local table and records which local id stands
 * for which cloud id. pull() fetches first and then hands the rows to applyRows, which translates
 * links, settles a local id for each row, lets the subclass prepare the batch, writes it in one
 * local transaction and only then stores the id pairs. Local rows mapped to the same cloud row are
 * merged on the way, and a row whose unique values another live row holds is left out unpaired.
 * Subclasses hook in through fetchRaw, prepareRows, upsertRow and settleBatch;
 * NameKeyedRemoteSource replaces applyRows for tables keyed by name.
 */
#include "data/sync/remote/remote_collection_source.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/cloud_unique_rules.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/remote/directus_client.h"
#include "data/remote/json_text.h"
#include "data/sync/remote/cloud_mapping.h"
#include "data/sync/remote/cloud_row.h"
#include "data/sync/sync_store.h"

#include <QHash>
#include <QLatin1StringView>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <utility>

namespace {

namespace C = Collection;

// The links the server does not know: an account statement names the order or purchase it
// books by its id in a plain field.
struct LocalReference
{
    QLatin1StringView collection;
    const char *table;
    const char *column;
};
// Both collections share one column, so merging an order and merging a purchase each repoint
// entity_id.
constexpr std::array<LocalReference, 2> kUnlinkedReferences = {{
    {C::Orders, "account_statements", "entity_id"},
    {C::Purchase, "account_statements", "entity_id"},
}};

// A row's plan: the cloud id, the local id it keeps and the local ids merged into it.
struct PlannedRow
{
    QString cloudId;
    QString localId;
    // Other local ids mapped to the same cloud id; mergeInto deletes their rows.
    QStringList replaced;
    // Empty until prepareRows has worked on the batch, as the rows travel in a list of their own
    // till then.
    Json row;
};

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

// Points every local column that holds an id of the collection's rows at the kept id, then
// drops the merged row. Table and column names come from the declarations only.
void mergeInto(DatabaseConnection &db, const QString &collection, const QString &table,
               const QString &kept, const QString &replaced)
{
    // Merging b into a runs, for each linking column, an update that sets a where the column holds
    // b. Rows that point elsewhere are not touched.
    const auto repoint = [&](const char *referencing, const char *column) {
        db.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?")
                       .arg(latin1(referencing), latin1(column)),
                   {kept, replaced});
    };
    for (const CloudCollection &declared : CloudCollections::all()) {
        if (!declared.table())
            continue;
        for (const CloudField &field : declared.fields) {
            // Only a kept field has a local column to repoint. A collection may link to itself, so
            // its own table is not skipped.
            if (field.isKept() && field.related && collection == QLatin1StringView(field.related))
                repoint(declared.tableName, field.column);
        }
    }
    for (const LocalReference &reference : kUnlinkedReferences) {
        if (reference.collection == collection)
            repoint(reference.table, reference.column);
    }
    // Comes last: while the references are being moved, the row they pointed at still exists.
    db.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {replaced});
}

// Another live local row, not merged into this one, holds what names one row of the collection
// (a recipe's item, a conversion's product and unit...): a till's row whose create has not
// reached the cloud yet, which the cloud then pairs with this one. The pulled row waits,
// unwritten and unpaired, and both keep what they hold; the pull after that till's send merges
// them. Rules of a folded name are the sources' own (they keep both under two names).
bool heldByAnother(DatabaseConnection &db, const CloudCollection &declared, const QString &table,
                   const PlannedRow &planned)
{
    const CloudUniqueRule *rule = CloudUniqueRules::find(QLatin1StringView(declared.name));
    // A deleted row claims nothing, since the query below compares with live rows only.
    if (!rule || rule->folded || CloudRow::boolOf(planned.row, "is_deleted"))
        return false;
    const ColumnValues columns = CloudMapping::mirrorColumns(declared, planned.row);
    QStringList where;
    SqlArgs args;
    for (const char *field : rule->fields) {
        const auto column =
            std::find_if(columns.cbegin(), columns.cend(), [field](const ColumnValue &c) {
                return c.name == QLatin1StringView(field);
            });
        // A rule counts only when all its fields have a value; one that is null or not mirrored
        // means there is no clash to look for.
        if (column == columns.cend() || column->value.isNull())
            return false;
        where << QStringLiteral("%1 = ?").arg(latin1(field));
        args << column->value;
    }
    // The row's own id and the ids merged into it are no strangers: they become this row. With
    // localId b and replaced [a] the query ends in "id NOT IN (?,?)", and the arguments must
    // follow in the order of the marks, field values first.
    QStringList ids = planned.replaced;
    ids.prepend(planned.localId);
    QStringList marks;
    for (const QString &id : std::as_const(ids)) {
        marks << QStringLiteral("?");
        args << id;
    }
    return db
        .selectOne(
            QStringLiteral("SELECT 1 FROM %1 WHERE %2 AND is_deleted = 0 AND id NOT IN (%3) "
                           "LIMIT 1")
                .arg(table, where.join(QStringLiteral(" AND ")), marks.join(QLatin1Char(','))),
            args)
        .has_value();
}

} // namespace

// A given field list wins even when it is empty; only nullopt falls back to the declaration's
// list, with or without cost fields. The declaration is kept by pointer and must outlive the
// source.
RemoteCollectionSource::RemoteCollectionSource(DirectusClient &client,
                                               const CloudCollection &declaration, bool includeCost,
                                               std::optional<QString> fields)
    : m_client(client)
    , m_declaration(&declaration)
    , m_collection(QString::fromLatin1(declaration.name))
    , m_fields(fields ? *fields : declaration.fieldList(includeCost))
    , m_fkRefs(CloudMapping::fkRefsOf(declaration))
{}

RemoteCollectionSource::RemoteCollectionSource(DirectusClient &client, QString collection,
                                               QString fields, QList<ForeignKeyRef> fkRefs)
    : m_client(client)
    , m_collection(std::move(collection))
    , m_fields(std::move(fields))
    , m_fkRefs(std::move(fkRefs))
{}

std::optional<QString> RemoteCollectionSource::localTableOf(const QString &collection)
{
    // The common merge serves the tables keyed by a text id; the stock ledger's integer ids and
    // the settings' names have merges of their own.
    const CloudCollection *declared = CloudCollections::find(collection);
    const TableInfo *table = declared ? declared->table() : nullptr;
    // None here also switches off merging and the held-row check in applyRows, so such a
    // collection is written by upsertRow alone.
    if (!table || qstrcmp(table->key, "id") != 0
        || table->columns[table->keyIndex()].type != ColumnType::Text)
        return std::nullopt;
    return latin1(table->name);
}

void RemoteCollectionSource::upsertRow(DatabaseConnection &db, const QString &key,
                                       const Json &row) const
{
    CloudMapping::upsertMirrored(db, declaration(), key,
                                 CloudMapping::mirrorColumns(declaration(), row));
}

void RemoteCollectionSource::pull(DatabaseContext &db, SyncStore &store, const QString &tenantId,
                                  const std::optional<QString> &since)
{
    // The network read is finished before applyRows opens any transaction.
    applyRows(db, store, fetchRaw(tenantId, since));
}

CloudRows RemoteCollectionSource::fetchRaw(const QString &tenantId,
                                           const std::optional<QString> &since)
{
    // The subscription condition is always sent; since adds a second one. Matching either date
    // keeps a row that was created but never updated, whose date_updated may be null.
    Json conditions = Json::array({{{"subscription", {{"_eq", tenantId}}}}});
    if (since && !since->isEmpty()) {
        conditions.push_back({{"_or", Json::array({{{"date_updated", {{"_gt", *since}}}},
                                                   {{"date_created", {{"_gt", *since}}}}})}});
    }
    // A limit of -1 asks Directus for all matching rows, so the reply is read as one page.
    const Json reply = m_client.get(DirectusClient::path({QStringLiteral("items"), m_collection}),
                                    {DirectusClient::filterParam({{"_and", conditions}}),
                                     {QStringLiteral("fields"), m_fields},
                                     {QStringLiteral("sort"), QStringLiteral("date_updated")},
                                     {QStringLiteral("limit"), QStringLiteral("-1")}});
    return rowsOfReply(reply);
}

CloudRows RemoteCollectionSource::rowsOfReply(const Json &reply) const
{
    const auto unreadable = [this] {
        return AppException(QStringLiteral("Data cloud %1 tidak dapat dibaca.").arg(m_collection));
    };
    if (!reply.is_object())
        throw unreadable();
    const auto data = reply.find("data");
    // A reply without data, or with null, means no rows. Data of another type, or a single row
    // that is no object, rejects the whole reply, so a half-read batch is not applied.
    if (data == reply.end() || data->is_null())
        return {};
    if (!data->is_array())
        throw unreadable();
    CloudRows rows;
    rows.reserve(qsizetype(data->size()));
    for (const Json &row : *data) {
        if (!row.is_object())
            throw unreadable();
        rows.append(row);
    }
    return rows;
}

void RemoteCollectionSource::translateBatchFks(SyncStore &store, CloudRows &rows) const
{
    // Grouping the links by parent collection costs one localIdsFor call per parent instead of one
    // per row and link. Two links to the same parent share a pass.
    QStringList parents;
    for (const ForeignKeyRef &ref : m_fkRefs) {
        if (!parents.contains(ref.collection))
            parents << ref.collection;
    }
    for (const QString &parent : parents) {
        QStringList cloudIds;
        for (const Json &row : rows) {
            for (const ForeignKeyRef &ref : m_fkRefs) {
                if (ref.collection != parent)
                    continue;
                // A link that is missing or null gives no id and stays as it is.
                if (const std::optional<QString> id =
                        jsonTextOf(row, ref.field.toUtf8().constData()))
                    cloudIds << *id;
            }
        }
        const QHash<QString, QString> local = store.localIdsFor(parent, cloudIds);
        for (Json &row : rows) {
            for (const ForeignKeyRef &ref : m_fkRefs) {
                if (ref.collection != parent)
                    continue;
                const std::string key = ref.field.toStdString();
                const std::optional<QString> id = jsonTextOf(row, key.c_str());
                if (!id)
                    continue;
                const auto found = local.find(*id);
                // An id with no local counterpart becomes null, so a cloud id is not left in a
                // column that holds local ids. Each field is rewritten in its own parent's pass
                // only, which keeps a translated id from being translated again.
                row[key] = found == local.end() ? Json() : Json(*found);
            }
        }
    }
}

// The same translation for a single row, with one lookup per link; an unknown id becomes null here
// too.
void RemoteCollectionSource::translateFks(SyncStore &store, Json &row) const
{
    for (const ForeignKeyRef &ref : m_fkRefs) {
        const std::string key = ref.field.toStdString();
        const std::optional<QString> id = jsonTextOf(row, key.c_str());
        if (!id)
            continue;
        const std::optional<QString> local = store.localIdFor(ref.collection, *id);
        row[key] = local ? Json(*local) : Json();
    }
}

// Hook for work on the batch before the transaction opens. An override may change rows but must
// keep their number and order, as applyRows matches them to the plan by position.
void RemoteCollectionSource::prepareRows(CloudRows &) const
{}

// Hook at the end of the batch's transaction, given the rows written in it under their local ids;
// rows still waiting are not among them.
void RemoteCollectionSource::settleBatch(DatabaseConnection &,
                                         const QList<std::pair<QString, const Json *>> &) const
{}

void RemoteCollectionSource::applyRows(DatabaseContext &db, SyncStore &store, CloudRows rows)
{
    if (rows.isEmpty())
        return;

    // One cloud id can have several local ids, for instance when a row got a second local id
    // before the two were paired.
    QHash<QString, QStringList> mapped;
    for (const IdPair &pair : store.allMappings(m_collection))
        mapped[pair.cloudId] << pair.localId;

    translateBatchFks(store, rows);

    QList<PlannedRow> plan;
    plan.reserve(rows.size());
    CloudRows planned;
    for (Json &row : rows) {
        const std::optional<QString> cloudId = jsonTextOf(row, "id");
        // A row without a cloud id could not be paired, so it is skipped.
        if (!cloudId)
            continue;
        const QStringList known = mapped.value(*cloudId);
        QString localId = jsonTextOf(row, "local_id").value_or(QString());
        // The row's own local_id comes first, then the first known mapping, then a new id. The
        // known ids that lose are merged: with a and b known and local_id b, b is kept and a is
        // replaced.
        if (localId.isEmpty())
            localId = known.isEmpty() ? IdGen::v4() : known.first();
        QStringList replaced;
        for (const QString &id : known) {
            if (id != localId)
                replaced << id;
        }
        // plan and planned grow together, so index i means the same row in both until they are
        // joined below.
        plan.append({*cloudId, localId, replaced, Json()});
        planned.append(std::move(row));
    }
    prepareRows(planned);
    for (qsizetype i = 0; i < plan.size(); ++i)
        plan[i].row = std::move(planned[i]);

    const std::optional<QString> table = localTableOf(m_collection);
    const auto held = [&](DatabaseConnection &connection, const PlannedRow &row) {
        return table && m_declaration && heldByAnother(connection, *m_declaration, *table, row);
    };
    // Holds pointers into plan, as written does, so plan must not grow or be reordered from here
    // on.
    QSet<const PlannedRow *> waiting;
    DatabaseConnection &connection = db.connection();
    connection.transaction([&] {
        // The set lives outside the body, so each run of the body starts it afresh.
        waiting.clear();
        QList<std::pair<QString, const Json *>> written;
        const auto write = [&](const PlannedRow &row) {
            if (table) {
                // Merged rows go before the write, so the unique values they held are free when
                // the kept row takes them.
                for (const QString &old : row.replaced)
                    mergeInto(connection, m_collection, *table, row.localId, old);
            }
            upsertRow(connection, row.localId, row.row);
            written.append({row.localId, &row.row});
        };
        for (const PlannedRow &row : plan) {
            if (held(connection, row))
                waiting.insert(&row);
            else
                write(row);
        }
        // A row that a later row of the batch has made way for.
        for (const PlannedRow &row : plan) {
            // Say X takes an item that Y holds, and Y, later in the batch, moves to another item:
            // X waits in the first pass and is written here. This pass runs once; a row still held
            // stays out of this pull.
            if (waiting.contains(&row) && !held(connection, row)) {
                waiting.remove(&row);
                write(row);
            }
        }
        settleBatch(connection, written);
    });

    // Reached only when the local transaction did not throw, so no pair is stored for a row that
    // failed to be written.
    QList<IdPair> pairs;
    QList<IdPair> merged;
    pairs.reserve(plan.size());
    for (const PlannedRow &row : plan) {
        if (waiting.contains(&row))
            continue;
        pairs.append({row.cloudId, row.localId});
        // With b kept and a replaced for cloud id 7, pairs gets (7, b) and merged gets (7, a).
        for (const QString &old : row.replaced)
            merged.append({row.cloudId, old});
    }
    store.transaction([&] {
        store.putMappings(m_collection, pairs);
        store.putMergedIds(m_collection, merged);
    });
}

// Here the name is the local key, so no local id is chosen and nothing is merged; prepareRows and
// settleBatch are not called either.
void NameKeyedRemoteSource::applyRows(DatabaseContext &db, SyncStore &store, CloudRows rows)
{
    if (rows.isEmpty())
        return;
    QList<std::pair<QString, Json>> planned;
    QList<IdPair> pairs;
    for (Json &row : rows) {
        const QString name = jsonTextOf(row, "name").value_or(QString());
        // An empty name cannot serve as a key, so the row is skipped and not paired.
        if (name.isEmpty())
            continue;
        translateFks(store, row);
        // The id is read before the row is moved into planned. A row without one is still written,
        // only unpaired.
        if (const std::optional<QString> cloudId = jsonTextOf(row, "id"))
            pairs.append({*cloudId, name});
        planned.append({name, std::move(row)});
    }
    DatabaseConnection &connection = db.connection();
    connection.transaction([&] {
        for (const auto &[name, row] : planned)
            upsertRow(connection, name, row);
    });
    // Pair by pair, as each name is its own key.
    store.transaction([&] {
        for (const IdPair &pair : pairs)
            store.putMappings(collection(), {pair});
    });
}

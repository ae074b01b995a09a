/*
 * Keeps the sync bookkeeping in SQLite tables: the outbox of writes bound for the cloud, the map
 * between local and cloud ids, merged ids, owed order numbers, pull watermarks and migration
 * flags. An outbox entry starts through one of the enqueue calls, is read back once due, and is
 * then marked done, put off with a later attempt time, or marked dead until revived. The id map is
 * written through putMappings, which settles conflicts within a collection before the lookups see
 * them. Changes that take several statements run in one transaction; the others are single
 * statements.
 */
#include "data/sync/sync_store.h"

#include "data/local/cloud_collections.h"
#include "data/local/daos/dao_reads.h"

#include <QStringList>

namespace {

// Many queries below test for status != done, which takes in pending and dead entries alike: a
// write that was given up still counts as unfinished.
const QString kPending = QString(OutboxStatus::Pending);
const QString kDone = QString(OutboxStatus::Done);
const QString kDead = QString(OutboxStatus::Dead);

// placeholders(3) gives "?, ?, ?". Callers pass at least 1, since runsOf yields no empty run and
// clearAllSyncData tests for an empty list first.
QString placeholders(qsizetype count)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), count);
    return marks.join(QStringLiteral(", "));
}

// Distinct ids in first-seen order, cut into runs of at most length ids.
QList<QStringList> runsOf(const QStringList &ids, int length)
{
    // SQLite limits the bound values of one statement, hence the cutting. With length 2, the ids
    // a, b, a, c become [a, b] and [c]. Empty input gives no runs, so the callers' loops send no
    // query.
    QList<QStringList> runs;
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        // A run is opened only when an id is about to go into it, so no run stays empty.
        if (runs.isEmpty() || runs.last().size() == length)
            runs.append(QStringList());
        runs.last().append(id);
    }
    return runs;
}

// The single value comes first, so the SQL text must have its own placeholder ahead of the IN
// list.
SqlArgs argsOf(const QString &first, const QStringList &rest)
{
    SqlArgs args{first};
    for (const QString &value : rest)
        args << value;
    return args;
}

} // namespace

SyncStore::SyncStore(SyncDatabase &db)
    : m_db(db)
{}

// The where text is appended as it stands and may carry ORDER BY and LIMIT too. Keep it fixed text
// and pass values through args, in the order of their placeholders.
QList<SyncOutboxData> SyncStore::outboxRows(const QString &where, const SqlArgs &args) const
{
    QList<SyncOutboxData> rows;
    for (const ResultRow &row :
         m_db.connection().select(QStringLiteral("SELECT * FROM sync_outbox ") + where, args))
        rows << SyncOutboxData::fromRow(row);
    return rows;
}

// An entry that already has this id is replaced whole. Status, attempts and next_attempt_at are
// not in the insert, so they return to their column defaults and earlier failures are forgotten.
void SyncStore::enqueue(const QString &id, const QString &collection, const QString &op,
                        const QString &localPk, const QString &payload,
                        const std::optional<QString> &branch, qint64 createdAt,
                        const std::optional<QString> &checkoutId)
{
    // Built on the first call and reused, since the text does not vary between calls.
    static const QString sql = insertSql(QStringLiteral("REPLACE"));
    insertEntry(sql, id, collection, op, localPk, payload, branch, createdAt, checkoutId);
}

// Unlike enqueue, an entry with the same id stays as it is, status included, so repeating the call
// neither reopens a done entry nor resets a waiting one. The caller is not told which case
// occurred.
void SyncStore::enqueueOnce(const QString &id, const QString &collection, const QString &op,
                            const QString &localPk, const QString &payload,
                            const std::optional<QString> &branch, qint64 createdAt,
                            const std::optional<QString> &checkoutId)
{
    static const QString sql = insertSql(QStringLiteral("IGNORE"));
    insertEntry(sql, id, collection, op, localPk, payload, branch, createdAt, checkoutId);
}

// onConflict becomes part of the SQL, so it must be one of SQLite's conflict words, such as
// REPLACE or IGNORE.
QString SyncStore::insertSql(const QString &onConflict)
{
    return QStringLiteral("INSERT OR %1 INTO sync_outbox (id, collection, op, local_pk, payload, "
                          "branch, created_at, checkout_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .arg(onConflict);
}

void SyncStore::insertEntry(const QString &sql, const QString &id, const QString &collection,
                            const QString &op, const QString &localPk, const QString &payload,
                            const std::optional<QString> &branch, qint64 createdAt,
                            const std::optional<QString> &checkoutId)
{
    // Bound one by one: a sale queues a dozen at a time.
    Statement statement = m_db.connection().prepare(sql);
    // Positions start at 1 and follow the column list in insertSql; change the two together.
    statement.bind(1, id)
        .bind(2, collection)
        .bind(3, op)
        .bind(4, localPk)
        .bind(5, payload)
        .bind(6, branch)
        .bind(7, createdAt)
        .bind(8, checkoutId);
    statement.exec();
}

// Ids without an outbox row are left out of the result, so a missing key means never queued,
// discarded or cleared, as distinct from done.
QHash<QString, QString> SyncStore::statusesOf(const QStringList &ids) const
{
    QHash<QString, QString> found;
    for (const QStringList &run : runsOf(ids, idRunLength)) {
        const QString sql = QStringLiteral("SELECT id, status FROM sync_outbox WHERE id IN (%1)")
                                .arg(placeholders(run.size()));
        SqlArgs args;
        for (const QString &id : run)
            args << id;
        for (const ResultRow &row : m_db.connection().select(sql, args))
            found.insert(row.at(0).toText(), row.at(1).toText());
    }
    return found;
}

// An entry is due from its next_attempt_at on: one set to 1000 is returned at now = 1000 but not
// at 999. Entries put off are skipped rather than waited for, so newer ones can overtake them. The
// limit means a long backlog takes several calls, with the returned entries marked in between.
QList<SyncOutboxData> SyncStore::pending(qint64 now) const
{
    return outboxRows(QStringLiteral("WHERE status = ? AND next_attempt_at <= ? "
                                     "ORDER BY created_at ASC LIMIT ?"),
                      {kPending, now, pendingLimit});
}

// Same due rule as pending(), but with the limit applied to this collection alone, so entries of
// other collections cannot use it up.
QList<SyncOutboxData> SyncStore::pendingForCollection(const QString &collection, qint64 now) const
{
    return outboxRows(QStringLiteral("WHERE status = ? AND next_attempt_at <= ? AND "
                                     "collection = ? ORDER BY created_at ASC LIMIT ?"),
                      {kPending, now, collection, pendingForCollectionLimit});
}

// Neither next_attempt_at nor a limit applies here: the pending part of the batch comes back
// whole, including entries that were put off.
QList<SyncOutboxData> SyncStore::pendingOfCheckout(const QString &checkoutId) const
{
    // One batch is queued in one second; the rowid keeps its order.
    return outboxRows(QStringLiteral("WHERE checkout_id = ? AND status = ? "
                                     "ORDER BY created_at ASC, rowid ASC"),
                      {checkoutId, kPending});
}

// The row is kept, not deleted: enqueueOnce with the same id then stays without effect, and
// createsOf can still list the entry.
void SyncStore::markDone(const QString &id)
{
    m_db.connection().execute(QStringLiteral("UPDATE sync_outbox SET status = ? WHERE id = ?"),
                              {kDone, id});
}

// attempts is the new total worked out by the caller, not an increment. Setting the status as well
// makes a dead entry pending again.
void SyncStore::markRetry(const QString &id, qint64 attempts, const QString &lastError,
                          qint64 nextAttemptAt)
{
    m_db.connection().execute(
        QStringLiteral("UPDATE sync_outbox SET attempts = ?, last_error = ?, next_attempt_at = ?, "
                       "status = ? WHERE id = ?"),
        {attempts, lastError, nextAttemptAt, kPending, id});
}

// Leaves attempts untouched, so failures recorded here do not add to the count that markRetry
// stores.
void SyncStore::deferNetwork(const QString &id, const QString &lastError, qint64 nextAttemptAt)
{
    m_db.connection().execute(
        QStringLiteral("UPDATE sync_outbox SET next_attempt_at = ?, last_error = ?, status = ? "
                       "WHERE id = ?"),
        {nextAttemptAt, lastError, kPending, id});
}

// Takes the entry out of the pending queries while keeping its payload and error text, so that
// deadEntries can show it and reviveDead can bring it back.
void SyncStore::markDead(const QString &id, const QString &lastError)
{
    m_db.connection().execute(
        QStringLiteral("UPDATE sync_outbox SET last_error = ?, status = ? WHERE id = ?"),
        {lastError, kDead, id});
}

// Leaves no trace of the id, so a later enqueueOnce with it inserts a fresh entry.
void SyncStore::discard(const QString &id)
{
    m_db.connection().execute(QStringLiteral("DELETE FROM sync_outbox WHERE id = ?"), {id});
}

// A next_attempt_at of 0 makes each pending entry due at once. Dead entries are not touched, and
// last_error stays readable.
void SyncStore::resetAttempts()
{
    m_db.connection().execute(
        QStringLiteral("UPDATE sync_outbox SET attempts = 0, next_attempt_at = 0 "
                       "WHERE status = ?"),
        {kPending});
}

// Applies to all dead entries. Attempts restart at 0, so each one gets a full new round of tries.
void SyncStore::reviveDead()
{
    m_db.connection().execute(
        QStringLiteral("UPDATE sync_outbox SET attempts = 0, next_attempt_at = 0, status = ? "
                       "WHERE status = ?"),
        {kPending, kDead});
}

// Closes every open entry of the record whatever its operation, dead ones included. The last
// condition spares rows that are already done a needless write.
void SyncStore::markEntityWritesDone(const QString &collection, const QString &localPk)
{
    m_db.connection().execute(
        QStringLiteral("UPDATE sync_outbox SET status = ? WHERE collection = ? AND local_pk = ? "
                       "AND status != ?"),
        {kDone, collection, localPk, kDone});
}

// Counts entries that are put off as well, so the number can exceed what pending() returns at the
// same moment.
int SyncStore::pendingCount() const
{
    return int(m_db.connection()
                   .scalar(QStringLiteral("SELECT COUNT(id) FROM sync_outbox WHERE status = ?"),
                           {kPending})
                   .toInt());
}

int SyncStore::deadCount() const
{
    return int(
        m_db.connection()
            .scalar(QStringLiteral("SELECT COUNT(id) FROM sync_outbox WHERE status = ?"), {kDead})
            .toInt());
}

int SyncStore::pendingCountForCollection(const QString &collection) const
{
    return int(m_db.connection()
                   .scalar(QStringLiteral("SELECT COUNT(id) FROM sync_outbox WHERE status = ? "
                                          "AND collection = ?"),
                           {kPending, collection})
                   .toInt());
}

// Collections with nothing pending are absent rather than listed with 0.
QMap<QString, int> SyncStore::pendingCountByCollection() const
{
    QMap<QString, int> counts;
    for (const ResultRow &row : m_db.connection().select(
             QStringLiteral("SELECT collection, COUNT(id) FROM sync_outbox WHERE status = ? "
                            "GROUP BY collection"),
             {kPending}))
        counts.insert(row.at(0).toText(), int(row.at(1).toInt()));
    return counts;
}

// NULL and empty names both turn into "?" before grouping, so they share a line: one create with a
// NULL collection and one with an empty one give a single line with count 2.
QList<SyncBreakdownLine> SyncStore::pendingBreakdown() const
{
    QList<SyncBreakdownLine> lines;
    for (const ResultRow &row : m_db.connection().select(
             QStringLiteral("SELECT COALESCE(NULLIF(collection, ''), '?') AS c, "
                            "COALESCE(NULLIF(op, ''), '?') AS o, COUNT(id) AS n FROM sync_outbox "
                            "WHERE status = ? GROUP BY c, o"),
             {kPending}))
        lines << SyncBreakdownLine{row.at(0).toText(), int(row.at(2).toInt()), row.at(1).toText()};
    return lines;
}

// Looks past next_attempt_at, so an entry that is put off can still be the oldest.
std::optional<SyncOutboxData> SyncStore::oldestPending() const
{
    const QList<SyncOutboxData> rows =
        outboxRows(QStringLiteral("WHERE status = ? ORDER BY created_at ASC LIMIT 1"), {kPending});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QList<SyncOutboxData> SyncStore::deadEntries() const
{
    return outboxRows(QStringLiteral("WHERE status = ? ORDER BY created_at DESC LIMIT ?"),
                      {kDead, deadEntriesLimit});
}

// The comparison status = ? yields 1 or 0 in SQLite, so DESC puts done entries first: a done
// create from time 50 precedes a pending one from time 10. Within each group the oldest leads,
// with rowid settling equal times.
QList<SyncOutboxData> SyncStore::createsOf(const QString &collection) const
{
    return outboxRows(QStringLiteral("WHERE collection = ? AND op = 'create' "
                                     "ORDER BY status = ? DESC, created_at ASC, rowid ASC"),
                      {collection, kDone});
}

// Looks at the stocks collection alone.
QSet<QString> SyncStore::unfinishedLocalPks() const
{
    QSet<QString> pks;
    for (const ResultRow &row : m_db.connection().select(
             QStringLiteral("SELECT local_pk FROM sync_outbox WHERE collection = ? AND "
                            "status != ?"),
             {QString(Collection::Stocks), kDone}))
        pks.insert(row.at(0).toText());
    return pks;
}

// Selects a constant with LIMIT 1, because only the existence of a row matters.
bool SyncStore::hasUnfinishedWrite(const QString &collection, const QString &localPk) const
{
    return m_db.connection()
        .selectOne(QStringLiteral("SELECT 1 FROM sync_outbox WHERE collection = ? AND "
                                  "local_pk = ? AND status != ? LIMIT 1"),
                   {collection, localPk, kDone})
        .has_value();
}

// Drops unsent writes too, unlike the overload below. The transaction makes it all or nothing, so
// the outbox is never emptied while the id map survives.
void SyncStore::clearAllSyncData()
{
    DatabaseConnection &db = m_db.connection();
    db.transaction([&db] {
        for (const char *table : {"sync_outbox", "id_map", "id_map_merged", "order_numbers_owed",
                                  "sync_state", "migration_state"})
            db.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
    });
}

// Keeps pending and dead writes unless their collection is in replaced. With replaced =
// {"orders"}, all done rows and every orders row go, while a pending customers row stays.
void SyncStore::clearAllSyncData(const QStringList &replaced)
{
    DatabaseConnection &db = m_db.connection();
    db.transaction([&] {
        QString outbox = QStringLiteral("DELETE FROM sync_outbox WHERE status = ?");
        // With nothing replaced the OR part is dropped, leaving one placeholder for the one
        // argument that argsOf then supplies.
        if (!replaced.isEmpty())
            outbox += QStringLiteral(" OR collection IN (%1)").arg(placeholders(replaced.size()));
        db.execute(outbox, argsOf(kDone, replaced));
        // A kept write whose cloud id is forgotten finds its record again by its local id.
        for (const char *table :
             {"id_map", "id_map_merged", "order_numbers_owed", "sync_state", "migration_state"})
            db.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
    });
}

// Reads id_map only; a local id recorded through putMergedIds has to be asked for with
// mergedCloudIdFor.
std::optional<QString> SyncStore::cloudIdFor(const QString &collection,
                                             const QString &localId) const
{
    const std::optional<ResultRow> row = m_db.connection().selectOne(
        QStringLiteral("SELECT cloud_id FROM id_map WHERE collection = ? AND local_id = ?"),
        {collection, localId});
    if (!row)
        return std::nullopt;
    return row->at(0).toText();
}

std::optional<QString> SyncStore::localIdFor(const QString &collection, const QString &cloudId,
                                             const std::optional<QString> &preferredLocalId) const
{
    // A non-empty preferred id wins without a lookup, even where the map holds a different one; an
    // empty string counts as no preference.
    if (preferredLocalId && !preferredLocalId->isEmpty())
        return preferredLocalId;
    const std::optional<ResultRow> row = m_db.connection().selectOne(
        QStringLiteral("SELECT local_id FROM id_map WHERE collection = ? AND cloud_id = ?"),
        {collection, cloudId});
    if (!row)
        return std::nullopt;
    return row->at(0).toText();
}

// Cloud ids without a mapping are simply missing from the result.
QHash<QString, QString> SyncStore::localIdsFor(const QString &collection,
                                               const QStringList &cloudIds) const
{
    QHash<QString, QString> found;
    for (const QStringList &run : runsOf(cloudIds, idRunLength)) {
        const QString sql = QStringLiteral("SELECT cloud_id, local_id FROM id_map WHERE "
                                           "collection = ? AND cloud_id IN (%1)")
                                .arg(placeholders(run.size()));
        for (const ResultRow &row : m_db.connection().select(sql, argsOf(collection, run))) {
            const QString cloudId = row.at(0).toText();
            // Should several rows share a cloud id, the first one read is kept.
            if (!found.contains(cloudId))
                found.insert(cloudId, row.at(1).toText());
        }
    }
    return found;
}

QList<IdPair> SyncStore::allMappings(const QString &collection) const
{
    QList<IdPair> pairs;
    for (const ResultRow &row : m_db.connection().select(
             QStringLiteral("SELECT cloud_id, local_id FROM id_map WHERE collection = ?"),
             {collection}))
        pairs << IdPair{row.at(0).toText(), row.at(1).toText()};
    return pairs;
}

// Only non-empty ids made purely of digits count, and the cast compares them as numbers: of "7",
// "12" and "a3" the answer is 12, where a text comparison would pick another. At 18 digits or
// fewer a value always fits a signed 64-bit integer, whose maximum has 19. If no id qualifies, MAX
// yields NULL.
std::optional<qint64> SyncStore::largestIntegerLocalId(const QString &collection) const
{
    const SqlValue largest = m_db.connection().scalar(
        QStringLiteral("SELECT MAX(CAST(local_id AS INTEGER)) FROM id_map WHERE collection = ? "
                       "AND local_id != '' AND local_id NOT GLOB '*[^0-9]*' AND "
                       "length(local_id) <= 18"),
        {collection});
    return DaoReads::optionalInt(largest);
}

void SyncStore::putMapping(const QString &collection, const QString &localId,
                           const QString &cloudId)
{
    // IdPair holds the cloud id first, the reverse of this method's parameters.
    putMappings(collection, {IdPair{cloudId, localId}});
}

// Works in two passes: the pairs are first reduced in memory, then written in one transaction, so
// that readers never find a cloud id between its old and its new owner.
void SyncStore::putMappings(const QString &collection, const QList<IdPair> &pairs)
{
    if (pairs.isEmpty())
        return;

    // Later pairs win; what is left is one-to-one.
    QHash<QString, QString> localToCloud;
    QHash<QString, QString> cloudToLocal;
    QStringList cloudIds;
    // Both hashes change in step. Given (cloud, local) pairs (c1, l1), (c2, l1), (c2, l2): the
    // second drops c1 from l1, the third takes c2 away from l1, and only l2 with c2 is left.
    for (const IdPair &pair : pairs) {
        if (const auto old = localToCloud.find(pair.localId); old != localToCloud.end()) {
            // The opposite entry goes first, because old still supplies its key and is invalid
            // once erased.
            cloudToLocal.remove(*old);
            localToCloud.erase(old);
        }
        if (const auto old = cloudToLocal.find(pair.cloudId); old != cloudToLocal.end()) {
            localToCloud.remove(*old);
            cloudToLocal.erase(old);
        }
        localToCloud.insert(pair.localId, pair.cloudId);
        cloudToLocal.insert(pair.cloudId, pair.localId);
        // Collected for superseded pairs too; in the example above c1 is also cleared from the
        // table.
        cloudIds << pair.cloudId;
    }

    DatabaseConnection &db = m_db.connection();
    db.transaction([&] {
        // Every given cloud id loses its old owners, superseded pairs' ids included.
        for (const QStringList &run : runsOf(cloudIds, idRunLength)) {
            // Must come before the inserts: otherwise a cloud id moving to another local id would
            // keep its former row as well, and the delete would remove the new ones.
            db.execute(QStringLiteral("DELETE FROM id_map WHERE collection = ? AND "
                                      "cloud_id IN (%1)")
                           .arg(placeholders(run.size())),
                       argsOf(collection, run));
        }
        // The delete matches by cloud id only, so a local id may still have a row with a different
        // cloud id; the upsert overwrites that one.
        Statement insert = db.prepare(QStringLiteral(
            "INSERT INTO id_map (collection, local_id, cloud_id) VALUES (?, ?, ?) "
            "ON CONFLICT (collection, local_id) DO UPDATE SET cloud_id = excluded.cloud_id"));
        QSet<QString> written;
        for (const IdPair &pair : pairs) {
            // Skips pairs that lost in the first pass, and repeats of a pair already written.
            if (localToCloud.value(pair.localId) != pair.cloudId || written.contains(pair.localId))
                continue;
            written.insert(pair.localId);
            insert.bindAll({collection, pair.localId, pair.cloudId});
            insert.exec();
            // SQLite requires a statement that has run to be reset before new values are bound to
            // it.
            insert.reset();
        }
    });
}

// Nothing is deleted by cloud id here, so several local ids may lead to the same cloud id, which
// putMappings would not allow. If a local id is repeated, its last pair wins.
void SyncStore::putMergedIds(const QString &collection, const QList<IdPair> &merged)
{
    if (merged.isEmpty())
        return;
    DatabaseConnection &db = m_db.connection();
    db.transaction([&] {
        Statement insert = db.prepare(QStringLiteral(
            "INSERT INTO id_map_merged (collection, local_id, cloud_id) VALUES (?, ?, ?) "
            "ON CONFLICT (collection, local_id) DO UPDATE SET cloud_id = excluded.cloud_id"));
        for (const IdPair &pair : merged) {
            insert.bindAll({collection, pair.localId, pair.cloudId});
            insert.exec();
            insert.reset();
        }
    });
}

std::optional<QString> SyncStore::mergedCloudIdFor(const QString &collection,
                                                   const QString &localId) const
{
    const std::optional<ResultRow> row = m_db.connection().selectOne(
        QStringLiteral("SELECT cloud_id FROM id_map_merged WHERE collection = ? AND local_id = ?"),
        {collection, localId});
    return row ? std::optional(row->at(0).toText()) : std::nullopt;
}

void SyncStore::oweOrderNumber(const QString &orderId, const QString &number)
{
    m_db.connection().execute(
        QStringLiteral(
            "INSERT OR REPLACE INTO order_numbers_owed (order_id, number) VALUES (?, ?)"),
        {orderId, number});
}

// Ordered by rowid so that the numbers are worked off in the order they were recorded.
QList<std::pair<QString, QString>> SyncStore::owedOrderNumbers() const
{
    QList<std::pair<QString, QString>> owed;
    for (const ResultRow &row : m_db.connection().select(
             QStringLiteral("SELECT order_id, number FROM order_numbers_owed ORDER BY rowid")))
        owed.append({row.at(0).toText(), row.at(1).toText()});
    return owed;
}

// The number must match too. If 105 was taken but the order has since come to owe 106, nothing is
// deleted and 106 stays owed.
void SyncStore::orderNumberTaken(const QString &orderId, const QString &number)
{
    m_db.connection().execute(
        QStringLiteral("DELETE FROM order_numbers_owed WHERE order_id = ? AND number = ?"),
        {orderId, number});
}

// There is no value until setWatermark has stored one, and again after either clearAllSyncData.
std::optional<QString> SyncStore::watermark(const QString &collection) const
{
    const std::optional<ResultRow> row = m_db.connection().selectOne(
        QStringLiteral("SELECT last_pulled_at FROM sync_state WHERE collection = ?"), {collection});
    return row ? DaoReads::optionalText(row->at(0)) : std::nullopt;
}

// Overwrites without comparing, so a watermark can also move backwards; the caller decides.
void SyncStore::setWatermark(const QString &collection, const QString &isoText)
{
    m_db.connection().execute(
        QStringLiteral("INSERT INTO sync_state (collection, last_pulled_at) VALUES (?, ?) "
                       "ON CONFLICT (collection) DO UPDATE SET last_pulled_at = "
                       "excluded.last_pulled_at"),
        {collection, isoText});
}

// Reads one fixed key, so a value stored by setMigrationState under a different key does not show
// up here.
std::optional<QString> SyncStore::migrationState() const
{
    const std::optional<ResultRow> row = m_db.connection().selectOne(
        QStringLiteral("SELECT value FROM migration_state WHERE key = ?"),
        {QString(MigrationKey::StocksBranchV1)});
    return row ? DaoReads::optionalText(row->at(0)) : std::nullopt;
}

// The argument is the key, not the state: the stored value is always DoneValue, and a repeated
// call changes nothing.
void SyncStore::setMigrationState(const QString &key)
{
    m_db.connection().execute(
        QStringLiteral("INSERT INTO migration_state (key, value) VALUES (?, ?) "
                       "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
        {key, QString(MigrationKey::DoneValue)});
}

#include "data/sync/pending_sync_writes.h"

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/sync/stock_sync_keys.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_store.h"
#include "data/sync/sync_tables.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

// Outbox ids per IN list of the deletes.
constexpr qsizetype kMarkIdRun = 200;

QString markPlaceholders(qsizetype count)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), count);
    return marks.join(QStringLiteral(", "));
}

} // namespace

PendingSyncWrites::PendingSyncWrites(DatabaseContext &mainDb, SyncStore &store)
    : m_mainDb(mainDb)
    , m_store(store)
{}

QStringList PendingSyncWrites::idsOf(const QList<SyncWriteOperation> &operations)
{
    QStringList ids;
    for (const SyncWriteOperation &operation : operations) {
        if (operation.outboxId)
            ids << *operation.outboxId;
    }
    return ids;
}

QList<SyncWriteOperation> PendingSyncWrites::stage(QList<SyncWriteOperation> operations,
                                                   const std::optional<QString> &checkoutId,
                                                   qint64 createdAt)
{
    DatabaseConnection &db = m_mainDb.connection();
    if (!db.inTransaction())
        throw std::logic_error("sync writes are staged inside the change's transaction");
    QStringList settled;
    {
        const std::lock_guard lock(m_mutex);
        settled = QStringList(m_settled.cbegin(), m_settled.cend());
    }
    // Writes sent since a failed delete of their marks go in this change's commit; they stay
    // settled, should it roll back, until a repair finds their marks gone.
    deleteMarks(settled);
    // One run for the change: its rows share their index pages, here and in the outbox.
    const QStringList ids = IdGen::v4Run(operations.size());
    {
        const std::lock_guard lock(m_mutex);
        for (const QString &id : ids)
            m_inFlight.insert(id);
    }
    static const QString insert =
        QStringLiteral("INSERT INTO pending_sync_writes (id, collection, op, local_pk, payload,"
                       " branch, checkout_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    qsizetype next = 0;
    for (SyncWriteOperation &operation : operations) {
        operation.outboxId = ids.at(next++);
        operation.keptPayload = QString::fromStdString(
            operation.payload.is_null() ? Json::object().dump() : operation.payload.dump());
        Statement statement = db.prepare(insert);
        statement.bind(1, *operation.outboxId)
            .bind(2, operation.collection)
            .bind(3, operation.op)
            .bind(4, operation.localPk)
            .bind(5, operation.keptPayload)
            .bind(6, operation.branch)
            .bind(7, checkoutId)
            .bind(8, createdAt);
        statement.exec();
    }
    return operations;
}

QList<SyncWriteOperation>
PendingSyncWrites::beginHandOver(const QList<SyncWriteOperation> &operations)
{
    QList<SyncWriteOperation> mine;
    const std::lock_guard lock(m_mutex);
    for (const SyncWriteOperation &operation : operations) {
        if (!operation.outboxId) {
            mine << operation;
            continue;
        }
        if (m_claimed.contains(*operation.outboxId))
            continue; // a repair has queued it
        m_handingOver.insert(*operation.outboxId);
        mine << operation;
    }
    return mine;
}

void PendingSyncWrites::queued(const QList<SyncWriteOperation> &operations)
{
    const std::lock_guard lock(m_mutex);
    for (const QString &id : idsOf(operations)) {
        m_handingOver.remove(id);
        m_inFlight.remove(id);
    }
}

void PendingSyncWrites::sent(const QList<SyncWriteOperation> &operations)
{
    const QStringList ids = idsOf(operations);
    if (ids.isEmpty())
        return;
    {
        // Settled before the delete: a repair that reads the marks first leaves them alone.
        const std::lock_guard lock(m_mutex);
        for (const QString &id : ids)
            m_settled.insert(id);
    }
    try {
        // At once: a mark kept until a restart would be sent again.
        m_mainDb.connection().transaction([&] { deleteMarks(ids); });
    } catch (const std::exception &) {
        // The next change or repair takes them; they stay settled until then.
    }
    const std::lock_guard lock(m_mutex);
    for (const QString &id : ids) {
        m_handingOver.remove(id);
        m_inFlight.remove(id);
    }
}

void PendingSyncWrites::failed(const QList<SyncWriteOperation> &operations)
{
    const std::lock_guard lock(m_mutex);
    for (const QString &id : idsOf(operations)) {
        m_handingOver.remove(id);
        m_inFlight.remove(id);
    }
    m_needsRepair = true;
    ++m_failures;
}

void PendingSyncWrites::dropped(const QList<SyncWriteOperation> &operations)
{
    sent(operations);
}

void PendingSyncWrites::confirmed(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    m_mainDb.connection().transaction([&] { deleteMarks(ids); });
}

bool PendingSyncWrites::needsRepair() const
{
    if (m_store.database().isDamaged())
        return true;
    const std::lock_guard lock(m_mutex);
    return m_needsRepair;
}

QStringList PendingSyncWrites::keptIds() const
{
    QStringList ids;
    for (const ResultRow &row : m_mainDb.connection().select(
             QStringLiteral("SELECT id FROM pending_sync_writes ORDER BY rowid")))
        ids << row.at(0).toText();
    return ids;
}

QStringList PendingSyncWrites::keptAmong(const QStringList &ids) const
{
    const QSet<QString> given(ids.cbegin(), ids.cend());
    QStringList found;
    for (qsizetype start = 0; start < ids.size(); start += kMarkIdRun) {
        const QStringList run = ids.mid(start, kMarkIdRun);
        SqlArgs args;
        for (const QString &id : run)
            args << id;
        for (const ResultRow &row : m_mainDb.connection().select(
                 QStringLiteral(
                     "SELECT id FROM pending_sync_writes WHERE id IN (%1) ORDER BY rowid")
                     .arg(markPlaceholders(run.size())),
                 args))
            found << row.at(0).toText();
    }
    // The main database has one connection, held by a change for its whole transaction: an id
    // not found here belongs to a change that rolled back.
    {
        const std::lock_guard lock(m_mutex);
        const QSet<QString> present(found.cbegin(), found.cend());
        for (const QString &id : given) {
            if (!present.contains(id))
                m_inFlight.remove(id);
        }
    }
    return found;
}

QList<PendingSyncWrite> PendingSyncWrites::keptOf(const QStringList &ids) const
{
    // Runs of ids in the order stored, each read in that order: the whole keeps it.
    QList<PendingSyncWrite> marks;
    const PendingSyncWritesTable table;
    for (qsizetype start = 0; start < ids.size(); start += kMarkIdRun) {
        const QStringList run = ids.mid(start, kMarkIdRun);
        SqlArgs args;
        for (const QString &id : run)
            args << id;
        marks << table.select(
            m_mainDb.connection(),
            QStringLiteral("id IN (%1) ORDER BY rowid").arg(markPlaceholders(run.size())), args);
    }
    return marks;
}

int PendingSyncWrites::repair()
{
    const std::lock_guard repairing(m_repairing);
    try {
        return repairLocked();
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        m_needsRepair = true;
        throw;
    }
}

int PendingSyncWrites::repairLocked()
{
    quint64 failuresBefore = 0;
    QSet<QString> settledBefore;
    {
        const std::lock_guard lock(m_mutex);
        failuresBefore = m_failures;
        settledBefore = m_settled;
    }
    // A damaged sync database gives way to a new one first, which the writes below refill.
    (void)m_store.database().setAsideIfDamaged();
    // A file of a version that kept no stock keys takes them first, while the outbox and the
    // kept writes below still hold every create it sent or queued.
    StockSyncKeys(m_mainDb.connection()).fillOwed(m_store);
    const QStringList ids = keptIds();
    const QHash<QString, QString> statuses = m_store.statusesOf(ids);

    QStringList toQueue;
    QStringList done;
    {
        const std::lock_guard lock(m_mutex);
        for (const QString &id : ids) {
            const auto status = statuses.constFind(id);
            if (m_settled.contains(id)
                || (status != statuses.cend()
                    && *status == QLatin1StringView(OutboxStatus::Done))) {
                done << id; // the cloud has it
            } else if (status == statuses.cend() && !m_handingOver.contains(id)) {
                // Else it waits in the outbox, or its recorder is on it.
                m_claimed.insert(id);
                toQueue << id;
            }
        }
    }
    const QList<PendingSyncWrite> marks = keptOf(toQueue);
    if (!marks.isEmpty()) {
        m_store.transaction([&] {
            for (const PendingSyncWrite &mark : marks) {
                m_store.enqueueOnce(mark.id, mark.collection, mark.op, mark.localPk, mark.payload,
                                    mark.branch, mark.createdAt, mark.checkoutId);
            }
        });
    }
    if (!done.isEmpty())
        m_mainDb.connection().transaction([&] { deleteMarks(done); });
    const QSet<QString> kept(ids.cbegin(), ids.cend());
    const std::lock_guard lock(m_mutex);
    for (const QString &id : std::as_const(done))
        m_settled.remove(id);
    // Settled writes whose marks a change took away before the marks were read.
    for (const QString &id : std::as_const(settledBefore)) {
        if (!kept.contains(id))
            m_settled.remove(id);
    }
    for (const PendingSyncWrite &mark : marks)
        m_inFlight.remove(mark.id);
    // A hand-over that failed while this ran left writes this may not have seen.
    m_needsRepair = m_failures != failuresBefore;
    return int(marks.size());
}

QList<PendingSyncWrite> PendingSyncWrites::unqueued() const
{
    QStringList ids;
    bool whole = m_store.database().isDamaged();
    {
        const std::lock_guard lock(m_mutex);
        whole = whole || m_needsRepair;
        if (!whole)
            ids = QStringList(m_inFlight.cbegin(), m_inFlight.cend());
    }
    // Since a repair that missed nothing, every kept write but those being handed over is in
    // the outbox: only those need a look.
    ids = whole ? keptIds() : keptAmong(ids);
    if (ids.isEmpty())
        return {};
    // Read after the marks: a write queued in between counts in neither or in the outbox alone.
    const QHash<QString, QString> statuses = m_store.statusesOf(ids);
    QStringList waiting;
    {
        const std::lock_guard lock(m_mutex);
        for (const QString &id : ids) {
            if (statuses.contains(id))
                m_inFlight.remove(id); // queued by a repair, or by its recorder meanwhile
            else if (!m_settled.contains(id))
                waiting << id;
        }
    }
    return keptOf(waiting);
}

bool PendingSyncWrites::holdsWriteOf(const QString &collection, const QString &localPk) const
{
    QStringList ids;
    for (const ResultRow &row : m_mainDb.connection().select(
             QStringLiteral("SELECT id FROM pending_sync_writes WHERE collection = ? AND "
                            "local_pk = ?"),
             {collection, localPk}))
        ids << row.at(0).toText();
    const std::lock_guard lock(m_mutex);
    // A write sent at once whose mark is still to go is in the cloud already.
    return std::any_of(ids.cbegin(), ids.cend(),
                       [this](const QString &id) { return !m_settled.contains(id); });
}

void PendingSyncWrites::forget(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    m_mainDb.connection().transaction([&] { deleteMarks(ids); });
}

void PendingSyncWrites::forgetCollections(const QStringList &collections)
{
    if (collections.isEmpty())
        return;
    SqlArgs args;
    for (const QString &collection : collections)
        args << collection;
    m_mainDb.connection().execute(
        QStringLiteral("DELETE FROM pending_sync_writes WHERE collection IN (%1)")
            .arg(markPlaceholders(collections.size())),
        args);
}

void PendingSyncWrites::deleteMarks(const QStringList &ids)
{
    DatabaseConnection &db = m_mainDb.connection();
    for (qsizetype start = 0; start < ids.size(); start += kMarkIdRun) {
        const QStringList run = ids.mid(start, kMarkIdRun);
        SqlArgs args;
        for (const QString &id : run)
            args << id;
        db.execute(QStringLiteral("DELETE FROM pending_sync_writes WHERE id IN (%1)")
                       .arg(markPlaceholders(run.size())),
                   args);
    }
}

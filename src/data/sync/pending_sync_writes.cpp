#include "data/sync/pending_sync_writes.h"

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/sync/sync_store.h"

#include <stdexcept>
#include <utility>

namespace {

// Outbox ids per IN list of the deletes.
constexpr qsizetype kIdRun = 200;

QString placeholders(qsizetype count)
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
        m_settled.clear();
    }
    // Writes handed over since the last change: their marks go in this change's commit. Should
    // it roll back, a repair finds them queued or gone.
    deleteMarks(settled);
    const PendingSyncWritesTable table;
    for (SyncWriteOperation &operation : operations) {
        operation.outboxId = IdGen::v4();
        const Json &payload = operation.payload.is_null() ? Json::object() : operation.payload;
        table.insert(db, PendingSyncWrite{.id = *operation.outboxId,
                                          .collection = operation.collection,
                                          .op = operation.op,
                                          .localPk = operation.localPk,
                                          .payload = QString::fromStdString(payload.dump()),
                                          .branch = operation.branch,
                                          .checkoutId = checkoutId,
                                          .createdAt = createdAt});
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
        m_settled.insert(id);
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
        // Not left for the next change: a mark kept until a restart would be sent again.
        m_mainDb.connection().transaction([&] { deleteMarks(ids); });
    } catch (const std::exception &) {
        // The next change or repair takes them; they stay settled until then.
    }
    const std::lock_guard lock(m_mutex);
    for (const QString &id : ids)
        m_handingOver.remove(id);
}

void PendingSyncWrites::failed(const QList<SyncWriteOperation> &operations)
{
    const std::lock_guard lock(m_mutex);
    for (const QString &id : idsOf(operations))
        m_handingOver.remove(id);
    m_needsRepair = true;
    ++m_failures;
}

void PendingSyncWrites::dropped(const QList<SyncWriteOperation> &operations)
{
    sent(operations);
}

bool PendingSyncWrites::needsRepair() const
{
    const std::lock_guard lock(m_mutex);
    return m_needsRepair;
}

QList<PendingSyncWrite> PendingSyncWrites::kept() const
{
    return PendingSyncWritesTable().select(m_mainDb.connection(),
                                           QStringLiteral("1 ORDER BY rowid"));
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
    {
        const std::lock_guard lock(m_mutex);
        failuresBefore = m_failures;
    }
    const QList<PendingSyncWrite> marks = kept();
    QStringList ids;
    for (const PendingSyncWrite &mark : marks)
        ids << mark.id;
    const QSet<QString> inOutbox = m_store.existingIds(ids);

    QList<PendingSyncWrite> toQueue;
    QStringList done;
    {
        const std::lock_guard lock(m_mutex);
        for (const PendingSyncWrite &mark : marks) {
            if (inOutbox.contains(mark.id) || m_settled.contains(mark.id)) {
                done << mark.id;
            } else if (!m_handingOver.contains(mark.id)) { // else its recorder is on it
                m_claimed.insert(mark.id);
                toQueue << mark;
            }
        }
    }
    if (!toQueue.isEmpty()) {
        m_store.transaction([&] {
            for (const PendingSyncWrite &mark : std::as_const(toQueue)) {
                m_store.enqueueOnce(mark.id, mark.collection, mark.op, mark.localPk, mark.payload,
                                    mark.branch, mark.createdAt, mark.checkoutId);
            }
        });
        for (const PendingSyncWrite &mark : std::as_const(toQueue))
            done << mark.id;
    }
    if (!done.isEmpty())
        m_mainDb.connection().transaction([&] { deleteMarks(done); });
    const std::lock_guard lock(m_mutex);
    for (const QString &id : std::as_const(done))
        m_settled.remove(id);
    // A hand-over that failed while this ran left writes this may not have seen.
    m_needsRepair = m_failures != failuresBefore;
    return int(toQueue.size());
}

QList<PendingSyncWrite> PendingSyncWrites::unqueued() const
{
    const QList<PendingSyncWrite> marks = kept();
    if (marks.isEmpty())
        return {};
    QStringList ids;
    for (const PendingSyncWrite &mark : marks)
        ids << mark.id;
    // Read after the marks: a write queued in between counts in neither or in the outbox alone.
    const QSet<QString> inOutbox = m_store.existingIds(ids);
    QList<PendingSyncWrite> waiting;
    const std::lock_guard lock(m_mutex);
    for (const PendingSyncWrite &mark : marks) {
        if (!inOutbox.contains(mark.id) && !m_settled.contains(mark.id))
            waiting << mark;
    }
    return waiting;
}

void PendingSyncWrites::forget(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    m_mainDb.connection().transaction([&] { deleteMarks(ids); });
}

void PendingSyncWrites::deleteMarks(const QStringList &ids)
{
    DatabaseConnection &db = m_mainDb.connection();
    for (qsizetype start = 0; start < ids.size(); start += kIdRun) {
        const QStringList run = ids.mid(start, kIdRun);
        SqlArgs args;
        for (const QString &id : run)
            args << id;
        db.execute(QStringLiteral("DELETE FROM pending_sync_writes WHERE id IN (%1)")
                       .arg(placeholders(run.size())),
                   args);
    }
}

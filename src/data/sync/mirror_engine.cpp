#include "data/sync/mirror_engine.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/local_wipe_tables.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/sync/mirror_activity.h"
#include "data/sync/remote/remote_collection_source.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_store.h"
#include "data/sync/unsent_writes_exception.h"

#include <QDateTime>
#include <QPromise>
#include <QSet>

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

namespace {

const QString kStopped = QStringLiteral("Sinkronisasi dihentikan.");

qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QStringList sortedUnique(const QStringList &names)
{
    QStringList sorted = names;
    sorted.sort();
    sorted.removeDuplicates();
    return sorted;
}

// The calling thread writes for the mirror while this lives.
class MirrorThread final
{
public:
    explicit MirrorThread(MirrorActivity &activity)
        : m_activity(activity)
    {
        m_activity.enterThread();
    }
    ~MirrorThread() { m_activity.leaveThread(); }
    MirrorThread(const MirrorThread &) = delete;
    MirrorThread &operator=(const MirrorThread &) = delete;

private:
    MirrorActivity &m_activity;
};

// Mirror work outside the chain (the incremental pull, the full re-sync), on the calling thread.
class MirrorRound final
{
public:
    explicit MirrorRound(MirrorActivity &activity)
        : m_activity(activity)
        , m_thread(activity)
    {
        m_activity.begin();
    }
    ~MirrorRound() { m_activity.end(); }
    MirrorRound(const MirrorRound &) = delete;
    MirrorRound &operator=(const MirrorRound &) = delete;

private:
    MirrorActivity &m_activity;
    MirrorThread m_thread;
};

QFuture<void> failedFuture(const QString &text)
{
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    promise.setException(std::make_exception_ptr(AppException(text)));
    promise.finish();
    return future;
}

} // namespace

struct MirrorEngine::Flight
{
    QPromise<void> promise;
    QFuture<void> future;

    Flight()
        : future(promise.future())
    {
        promise.start();
    }
};

MirrorEngine::MirrorEngine(SyncSources sources, DatabaseContext &mainDb, SyncStore &store,
                           QString tenantId, Loyalty loyalty,
                           std::shared_ptr<MirrorActivity> activity)
    : m_sources(std::move(sources))
    , m_db(mainDb)
    , m_store(store)
    , m_tenantId(std::move(tenantId))
    , m_loyalty(std::move(loyalty))
    , m_activity(activity ? std::move(activity) : std::make_shared<MirrorActivity>())
{
    m_chain.setMaxThreadCount(1);
}

MirrorEngine::~MirrorEngine()
{
    std::shared_ptr<PendingMirror> pending;
    std::deque<std::function<void()>> priority;
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
        pending = std::move(m_pending);
        priority.swap(m_priority);
    }
    // Runners fail their own flights once they see the engine closing.
    for (const std::function<void()> &runner : priority)
        runner();
    if (pending)
        finish(pending->flight, std::make_exception_ptr(AppException(kStopped)));
    m_chain.waitForDone();
}

QString MirrorEngine::watermarkStamp()
{
    return QDateTime::fromMSecsSinceEpoch(Clock::nowMs() - watermarkLagMs, Qt::UTC)
        .toString(Qt::ISODateWithMs);
}

QStringList MirrorEngine::dependencySet(const QStringList &names) const
{
    QSet<QString> wanted(names.cbegin(), names.cend());
    for (bool grew = true; grew;) {
        grew = false;
        for (const std::shared_ptr<RemoteCollectionSource> &source : m_sources) {
            if (!wanted.contains(source->collection()))
                continue;
            for (const ForeignKeyRef &ref : source->fkRefs()) {
                if (!wanted.contains(ref.collection)) {
                    wanted.insert(ref.collection);
                    grew = true;
                }
            }
        }
    }
    QStringList ordered;
    for (const std::shared_ptr<RemoteCollectionSource> &source : m_sources) {
        if (wanted.contains(source->collection()) && !ordered.contains(source->collection()))
            ordered << source->collection();
    }
    return ordered;
}

QFuture<void> MirrorEngine::mirrorCollectionsAfterRead(const QStringList &names)
{
    const QStringList sorted = sortedUnique(names);
    if (sorted.isEmpty())
        return QtFuture::makeReadyFuture();
    const QString key = sorted.join(QLatin1Char('|'));

    const std::lock_guard lock(m_mutex);
    if (m_closing)
        return failedFuture(kStopped);
    if (const auto running = m_inFlight.constFind(key); running != m_inFlight.cend())
        return (*running)->future;
    if (m_pending) {
        // At most one ordinary mirror waits; what arrives meanwhile joins it.
        for (const QString &name : sorted) {
            if (!m_pending->names.contains(name))
                m_pending->names << name;
        }
        m_pending->askedAtNs = steadyNowNs();
        m_inFlight.insert(key, m_pending->flight);
        return m_pending->flight->future;
    }
    auto flight = std::make_shared<Flight>();
    m_activity->begin();
    m_pending = std::make_shared<PendingMirror>(PendingMirror{sorted, flight, steadyNowNs()});
    m_inFlight.insert(key, flight);
    m_chain.start([this, flight] {
        const MirrorThread writing(*m_activity);
        runPending(flight);
    });
    return flight->future;
}

void MirrorEngine::runPending(const std::shared_ptr<Flight> &flight)
{
    QStringList names;
    qint64 askedAtNs = 0;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_pending || m_pending->flight != flight)
            return; // failed already by the closing engine
        names = m_pending->names;
        askedAtNs = m_pending->askedAtNs;
        m_pending.reset();
    }
    try {
        mirrorWithDependencies(names, true, askedAtNs);
    } catch (...) {
        finish(flight, std::current_exception());
        return;
    }
    finish(flight, nullptr);
}

QFuture<void> MirrorEngine::mirrorCollectionsForCheckout(const QStringList &names)
{
    const QStringList sorted = sortedUnique(names);
    if (sorted.isEmpty())
        return QtFuture::makeReadyFuture();
    return queuePriorityMirror(QStringLiteral("checkout:") + sorted.join(QLatin1Char('|')),
                               [this, sorted] { mirrorWithDependencies(sorted, false); });
}

QFuture<void> MirrorEngine::queuePriorityMirror(const QString &key, std::function<void()> job)
{
    std::shared_ptr<Flight> flight;
    {
        const std::lock_guard lock(m_mutex);
        if (m_closing)
            return failedFuture(kStopped);
        if (const auto running = m_inFlight.constFind(key); running != m_inFlight.cend())
            return (*running)->future;
        flight = std::make_shared<Flight>();
        m_activity->begin();
        m_inFlight.insert(key, flight);
        // A runner never throws, so one failed job never stops the jobs after it.
        m_priority.push_back([this, flight, job = std::move(job)] {
            try {
                throwIfClosing();
                job();
            } catch (...) {
                finish(flight, std::current_exception());
                return;
            }
            finish(flight, nullptr);
        });
    }
    m_chain.start([this] {
        const MirrorThread writing(*m_activity);
        drainPriorityMirrors();
    });
    return flight->future;
}

void MirrorEngine::drainPriorityMirrors()
{
    for (;;) {
        std::function<void()> runner;
        {
            const std::lock_guard lock(m_mutex);
            if (m_priority.empty())
                return;
            runner = std::move(m_priority.front());
            m_priority.pop_front();
        }
        runner();
    }
}

void MirrorEngine::finish(const std::shared_ptr<Flight> &flight, std::exception_ptr error)
{
    {
        // Forgotten before the result is out, so a caller who sees it done starts a new one.
        const std::lock_guard lock(m_mutex);
        for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
            if (it.value() == flight)
                it = m_inFlight.erase(it);
            else
                ++it;
        }
    }
    if (error)
        flight->promise.setException(error);
    flight->promise.finish();
    m_activity->end();
}

void MirrorEngine::throwIfClosing() const
{
    const std::lock_guard lock(m_mutex);
    if (m_closing)
        throw AppException(kStopped);
}

void MirrorEngine::assertMirrorSafe()
{
    if (m_loyalty.hasJournal)
        assertLoyaltyMirrorSafe(m_db, m_tenantId);
}

bool MirrorEngine::pulledSince(const QString &collection, qint64 instantNs) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_pulledFromNs.constFind(collection);
    return found != m_pulledFromNs.cend() && *found >= instantNs;
}

void MirrorEngine::notePulled(const QString &collection, qint64 startedNs)
{
    const std::lock_guard lock(m_mutex);
    qint64 &from = m_pulledFromNs[collection];
    from = std::max(from, startedNs);
}

void MirrorEngine::mirrorWithDependencies(const QStringList &names, bool drainPriority,
                                          std::optional<qint64> askedAtNs)
{
    bool tookOrders = false;
    try {
        assertMirrorSafe();
        const QStringList wanted = dependencySet(names);
        for (const std::shared_ptr<RemoteCollectionSource> &source : m_sources) {
            if (!wanted.contains(source->collection()))
                continue;
            if (drainPriority)
                drainPriorityMirrors();
            throwIfClosing();
            // A read that asked after another mirror had begun this collection saw no more
            // than that mirror copied.
            if (askedAtNs && pulledSince(source->collection(), *askedAtNs))
                continue;
            // Taken before the read: a row changed while it runs is read again next time.
            const QString stamp = watermarkStamp();
            const qint64 startedNs = steadyNowNs();
            source->pull(m_db, m_store, m_tenantId, std::nullopt);
            m_store.setWatermark(source->collection(), stamp);
            notePulled(source->collection(), startedNs);
        }
        tookOrders = wanted.contains(QString(Collection::Orders));
    } catch (...) {
        if (drainPriority)
            drainPriorityMirrors();
        throw;
    }
    if (drainPriority)
        drainPriorityMirrors();
    if (tookOrders && m_loyalty.startRecovery) {
        try {
            m_loyalty.startRecovery();
        } catch (const std::exception &) {
            // The recovery is a courtesy of the mirror; its own callers see its failures.
        }
    }
}

void MirrorEngine::pull()
{
    const MirrorRound round(*m_activity);
    assertMirrorSafe();
    for (const std::shared_ptr<RemoteCollectionSource> &source : m_sources) {
        const QString stamp = watermarkStamp();
        try {
            source->pull(m_db, m_store, m_tenantId, m_store.watermark(source->collection()));
            m_store.setWatermark(source->collection(), stamp);
        } catch (const std::exception &) {
            // One collection's failure leaves its watermark; the next pull reads it again.
        }
    }
}

void MirrorEngine::fullMirrorResync(const std::function<int()> &unqueuedWrites)
{
    const MirrorRound round(*m_activity);
    assertResyncAllowed(unqueuedWrites);

    // Every collection is read before anything on the device changes: a read that fails
    // leaves every local row, the id map and the watermarks as they were.
    struct Read
    {
        std::shared_ptr<RemoteCollectionSource> source;
        QString stamp;
        CloudRows rows;
    };
    QList<Read> reads;
    reads.reserve(m_sources.size());
    for (const std::shared_ptr<RemoteCollectionSource> &source : m_sources) {
        throwIfClosing();
        const QString stamp = watermarkStamp();
        reads.append({source, stamp, source->fetchRaw(m_tenantId, std::nullopt)});
    }

    // The id map is rebuilt apart and replaces the old one only once the local tables have
    // committed; branch prices live in the sync database and follow it.
    SyncDatabase stagingDb(std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    SyncStore staging(stagingDb);
    const auto isBranchPrices = [](const Read &read) {
        return read.source->collection() == Collection::BranchItemPrice;
    };
    DatabaseConnection &db = m_db.connection();
    db.transaction([&] {
        // Again inside the transaction, so that no sale commits between the check and the wipe.
        assertResyncAllowed(unqueuedWrites);
        for (const TableName table : LocalWipe::resyncTables)
            db.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table.sql())));
        // Every kept write is queued by now, and the outbox is emptied below: a mark left
        // behind would be queued again.
        db.execute(QStringLiteral("DELETE FROM pending_sync_writes WHERE 1"));
        for (Read &read : reads) {
            if (!isBranchPrices(read))
                read.source->applyRows(m_db, staging, std::move(read.rows));
        }
    });
    // A till's write may commit from here on: its rows stay (they were written after the wipe)
    // and its entries must stay too. The outbox held none unsent at the check, so whatever is
    // unsent now came later: only the done entries go.
    if (m_afterLocalReplace)
        m_afterLocalReplace();
    m_store.transaction([&] {
        m_store.clearAllSyncData(QStringList());
        for (const Read &read : reads) {
            const QList<IdPair> pairs = staging.allMappings(read.source->collection());
            if (!pairs.isEmpty())
                m_store.putMappings(read.source->collection(), pairs);
        }
    });
    for (Read &read : reads) {
        if (isBranchPrices(read))
            read.source->applyRows(m_db, m_store, std::move(read.rows));
    }
    m_store.transaction([&] {
        for (const Read &read : reads)
            m_store.setWatermark(read.source->collection(), read.stamp);
    });
}

void MirrorEngine::assertResyncAllowed(const std::function<int()> &unqueuedWrites)
{
    assertLoyaltySettled(m_db);
    // Writes that never reached the cloud, waiting or refused, would go with their rows: the
    // user sends them, or discards the refused ones, first.
    const int pending = m_store.pendingCount() + (unqueuedWrites ? unqueuedWrites() : 0);
    const int dead = m_store.deadCount();
    if (pending + dead > 0)
        throw UnsentWritesException(pending + dead, dead);
}

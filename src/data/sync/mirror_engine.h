#pragma once

#include "data/sync/sync_source_list.h"

#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DatabaseContext;
class MirrorActivity;
class SyncStore;

// The read half of the sync engine: copies cloud collections into the local tables, parents
// before children, one mirror at a time.
//
// Mirrors are links of one chain that runs them one after another on a thread of its own. An
// ordinary mirror waits on the chain and absorbs the requests that arrive meanwhile; priority
// mirrors (before a checkout, for a held order) run between two collections of a running
// ordinary mirror, or from their own link. Every request answers a future that completes when
// its mirror has run and fails with the mirror's error; callers on worker threads may wait for
// it, the GUI continues on it with thenOn. pull and the full re-sync run on the caller's thread,
// outside the chain.
class MirrorEngine final
{
public:
    // What the loyalty side adds: whether a journal exists (a signed-in actor), and the start
    // of its recovery after a mirror that took "Orders" (not awaited, failures ignored).
    struct Loyalty
    {
        bool hasJournal = false;
        std::function<void()> startRecovery;
    };

    // The activity tells readers of the local tables when mirror work runs; the engine makes
    // its own when none is given.
    MirrorEngine(SyncSources sources, DatabaseContext &mainDb, SyncStore &store, QString tenantId,
                 Loyalty loyalty, std::shared_ptr<MirrorActivity> activity = {});
    // Queued mirrors fail at once, a running one stops after its current collection; returns
    // when the chain is idle.
    ~MirrorEngine();
    MirrorEngine(const MirrorEngine &) = delete;
    MirrorEngine &operator=(const MirrorEngine &) = delete;

    // The watermark lies this far before the moment a pull starts.
    static constexpr qint64 watermarkLagMs = 120'000;

    // The requested collections and, transitively, every collection their rows point at, in
    // mirror order; names without a source are dropped.
    [[nodiscard]] QStringList dependencySet(const QStringList &names) const;

    // An ordinary mirror of the collections and their parents. The same names in flight share
    // one future; names asked for while a mirror waits to start join that mirror.
    [[nodiscard]] QFuture<void> mirrorCollectionsAfterRead(const QStringList &names);
    // The same pull as a priority mirror, keyed "checkout:" + the sorted names.
    [[nodiscard]] QFuture<void> mirrorCollectionsForCheckout(const QStringList &names);
    // Runs job as a priority mirror; a key in flight shares its future.
    [[nodiscard]] QFuture<void> queuePriorityMirror(const QString &key, std::function<void()> job);

    // Every collection changed since its watermark, in mirror order; a failing collection is
    // skipped. Throws LoyaltyPendingException before reading anything.
    void pull();
    // Reads every collection whole, then replaces the local business tables with what was read
    // in one transaction and the id map and watermarks after it. A failed read changes nothing.
    // Refuses before reading while a loyalty checkout is unsettled (LoyaltyPendingException)
    // or writes wait in the outbox, refused ones included, or wait to be queued as
    // unqueuedWrites counts them (UnsentWritesException).
    void fullMirrorResync(const std::function<int()> &unqueuedWrites = {});

    // Runs inside the full re-sync once the local tables have committed, before the sync
    // bookkeeping is replaced: where a test writes as a till may in that window.
    void setAfterLocalReplace(std::function<void()> hook) { m_afterLocalReplace = std::move(hook); }

    // now in UTC minus watermarkLagMs, as ISO-8601 text with milliseconds and "Z".
    [[nodiscard]] static QString watermarkStamp();

    [[nodiscard]] MirrorActivity &activity() const { return *m_activity; }

private:
    struct Flight;
    struct PendingMirror
    {
        QStringList names;
        std::shared_ptr<Flight> flight;
        qint64 askedAtNs = 0; // the latest request merged into it, on the steady clock
    };

    void runPending(const std::shared_ptr<Flight> &flight);
    // With askedAtNs, a collection whose pull began after that instant is not read again: the
    // local copy already holds what the read that asked for it saw.
    void mirrorWithDependencies(const QStringList &names, bool drainPriority,
                                std::optional<qint64> askedAtNs = std::nullopt);
    [[nodiscard]] bool pulledSince(const QString &collection, qint64 instantNs) const;
    void notePulled(const QString &collection, qint64 startedNs);
    void drainPriorityMirrors();
    void assertResyncAllowed(const std::function<int()> &unqueuedWrites);
    void finish(const std::shared_ptr<Flight> &flight, std::exception_ptr error);
    void throwIfClosing() const;
    void assertMirrorSafe();

    SyncSources m_sources;
    DatabaseContext &m_db;
    SyncStore &m_store;
    QString m_tenantId;
    Loyalty m_loyalty;
    std::shared_ptr<MirrorActivity> m_activity;
    std::function<void()> m_afterLocalReplace;

    mutable std::mutex m_mutex;
    QHash<QString, std::shared_ptr<Flight>> m_inFlight;
    std::shared_ptr<PendingMirror> m_pending;
    QHash<QString, qint64> m_pulledFromNs; // when the last whole read of each collection began
    std::deque<std::function<void()>> m_priority;
    bool m_closing = false;

    // The chain: one thread, links in the order they were queued. Last, so it stops first.
    QThreadPool m_chain;
};

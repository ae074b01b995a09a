#pragma once

#include "application/core/sync/mirror_hook_providers.h"
#include "application/core/providers/provider_container.h"
#include "data/sync/outbox_pusher.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PendingSyncWrites;
class SyncStore;

// What the sync status page moves by hand; none without a sync service (lite, or no tenant).
struct SyncStatusActions
{
    // Both return at once; a call while a push runs joins it.
    std::function<QFuture<PushCounts>()> pushNow;
    std::function<QFuture<PushCounts>()> retryDead;
    // Empty while the sync service cannot re-sync.
    FullMirrorResync fullResync;
    std::shared_ptr<SyncStore> store;
    // The writes kept beside their changes, forgotten with a discarded entry; may be none.
    std::shared_ptr<PendingSyncWrites> kept{};
};

extern const Provider<std::optional<SyncStatusActions>> syncStatusActionsProvider;

enum class SyncNoticeKind { Success, Error, Info };

// A message for the user about a sync action.
struct SyncNotice
{
    SyncNoticeKind kind = SyncNoticeKind::Info;
    QString text;

    bool operator==(const SyncNotice &) const = default;
};

// What a finished push or retry tells the user: refused entries first, then what is still
// queued, else the action's own success text.
[[nodiscard]] SyncNotice pushOutcomeNotice(const PushCounts &counts, const QString &successText);

// The sync actions of one visit of the sync status page: push now and retry (one at a time, with
// a bounded wait), discarding a refused entry and the full re-sync. Lives on the GUI thread as a
// child of its page; once it is gone no message comes, but a push that ends later still moves
// the sync revision so that every count refreshes.
class SyncStatusController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncStatusController)

public:
    static constexpr std::chrono::milliseconds defaultWaitLimit = std::chrono::seconds(30);
    static const QString pushSuccessText;
    static const QString retrySuccessText;
    // A push while the tenant's data has not been moved to the cloud sends nothing.
    static const QString awaitingMigrationText;

    explicit SyncStatusController(ProviderContainer &container,
                                  std::chrono::milliseconds waitLimit = defaultWaitLimit,
                                  QObject *parent = nullptr);

    // A push or retry is being waited for.
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] bool isResyncing() const { return m_resyncing; }
    // A sync service that can re-sync exists.
    [[nodiscard]] bool canResync() const;
    // The re-sync reads the whole cloud first: it waits for a connection, and says so.
    [[nodiscard]] bool isOnline() const;
    static const QString offlineResyncText;

    void pushNow();
    void retryDead();
    // Deletes one refused outbox entry; the local row it came from stays as it is.
    void discard(const QString &entryId);
    // Replaces the local business data with the cloud's and marks the device "cloud_mirror".
    void resync();

Q_SIGNALS:
    void changed();
    void notice(const SyncNotice &notice);

private:
    using Start = std::function<QFuture<PushCounts>(const SyncStatusActions &)>;

    void run(const Start &start, const QString &successText);
    void setBusy(bool busy);
    void setResyncing(bool resyncing);

    ProviderContainer &m_container;
    std::chrono::milliseconds m_waitLimit;
    bool m_busy = false;
    bool m_resyncing = false;
    // The push or retry waited for; 0 when none.
    quint64 m_waitingFor = 0;
    quint64 m_lastRun = 0;
};

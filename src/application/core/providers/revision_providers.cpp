#include "application/core/providers/revision_providers.h"

#include "application/core/database/database_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "data/local/schema_registry.h"
#include "data/sync/sync_database.h"

#include <QMetaObject>

#include <atomic>
#include <stdexcept>
#include <utility>

namespace {

const QString kOutbox = QStringLiteral("sync_outbox");

// Moves the counter once for a burst of the connection's commits that `concerns` picks out:
// told on the committing thread, moved on the container's. `owner` keeps the connection alive
// while the listener is on it.
template<typename Counter>
void bumpOnCommits(ProviderRef &ref, DatabaseConnection &connection, std::shared_ptr<void> owner,
                   const std::shared_ptr<Counter> &counter,
                   std::function<bool(const CommittedChanges &)> concerns)
{
    const QPointer<ProviderContainer> container = &ref.container();
    const std::weak_ptr<Counter> weak = counter;
    auto pending = std::make_shared<std::atomic<bool>>(false);
    const int listener =
        connection.addCommitListener([concerns = std::move(concerns), container, weak,
                                      pending](const CommittedChanges &changes) {
            if (!concerns(changes) || pending->exchange(true))
                return;
            postToContainer(container, [weak, pending](ProviderContainer &) {
                pending->store(false);
                if (const std::shared_ptr<Counter> alive = weak.lock())
                    alive->bump();
            });
        });
    ref.onDispose([&connection, owner = std::move(owner), listener] {
        connection.removeChangeListener(listener);
    });
}

bool touchesBusinessData(const CommittedChanges &changes)
{
    for (const QString &table : changes.tables) {
        if (Schema::findTable(table))
            return true;
    }
    return false;
}

// A counter of the sync database's commits whose `tables` (all written, or those that got new
// rows) hold the outbox.
template<typename Counter>
std::shared_ptr<Counter> followingOutbox(ProviderRef &ref, QSet<QString> CommittedChanges::*tables)
{
    auto counter = std::make_shared<Counter>();
    const std::shared_ptr<SyncDatabase> db = ref.watch(syncDatabaseProvider);
    bumpOnCommits(ref, db->connection(), db, counter, [tables](const CommittedChanges &changes) {
        return (changes.*tables).contains(kOutbox);
    });
    return counter;
}

} // namespace

// Every commit to a business table of the main database, whoever made it.
const NotifierProvider<DataRevision>
    dataRevisionProvider(QStringLiteral("dataRevisionProvider"), [](ProviderRef &ref) {
        auto revision = std::make_shared<DataRevision>();
        const std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
        bumpOnCommits(ref, db->connection(), db, revision, touchesBusinessData);
        return revision;
    });

const NotifierProvider<SyncRevision>
    syncRevisionProvider(QStringLiteral("syncRevisionProvider"),
                         [](ProviderRef &) { return std::make_shared<SyncRevision>(); });

const ProviderFamily<std::shared_ptr<CollectionRevision>, QString> collectionRevisionProvider(
    QStringLiteral("collectionRevisionProvider"),
    [](ProviderRef &, const QString &) { return std::make_shared<CollectionRevision>(); });

// A write the outbox took in: a new entry.
const NotifierProvider<LocalWriteSignal>
    localWriteSignalProvider(QStringLiteral("localWriteSignalProvider"), [](ProviderRef &ref) {
        return followingOutbox<LocalWriteSignal>(ref, &CommittedChanges::insertedInto);
    });

// Any change of the outbox: a new entry, a push's answer, a discard, a clear.
const NotifierProvider<SyncQueueRevision>
    syncQueueRevisionProvider(QStringLiteral("syncQueueRevisionProvider"), [](ProviderRef &ref) {
        return followingOutbox<SyncQueueRevision>(ref, &CommittedChanges::tables);
    });

void onContainerThread(QPointer<ProviderContainer> container,
                       std::function<void(ProviderContainer &)> fn)
{
    if (!container)
        return;
    QMetaObject::invokeMethod(container.data(), [container, fn = std::move(fn)] {
        if (!container)
            return;
        try {
            fn(*container);
        } catch (const std::logic_error &) {
            // The container was disposed meanwhile: nobody is left to tell.
        }
    });
}

void collectionsChanged(QPointer<ProviderContainer> container, QStringList collections)
{
    onContainerThread(std::move(container), [collections](ProviderContainer &c) {
        for (const QString &collection : collections)
            c.read(collectionRevisionProvider(collection))->bump();
    });
}

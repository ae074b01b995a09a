/*
 * Makes a provider rebuild when the tables or cloud collections it reads change. readsTables
 * watches a counter shared by providers with the same set of tables; a listener on the database
 * connection compares the changed tables with that set and posts a bump to the container.
 * followsCollections watches one counter per collection, and retryOf makes a function that
 * invalidates a provider on request.
 */
#include "core/providers/table_watch.h"

#include "core/providers/database_providers.h"
#include "core/providers/revision_providers.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "data/sync/sync_signals.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

class TablesRevision final : public RevisionCounter
{
};

// One counter per set of tables: providers that read the same tables share it, and a commit
// that touches several of them moves it once.
const ProviderFamily<std::shared_ptr<TablesRevision>, QStringList> tablesRevisionProvider(
    QStringLiteral("tablesRevisionProvider"),
    [](ProviderRef &ref, const QStringList &tables) {
        const std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
        auto revision = std::make_shared<TablesRevision>();
        const QPointer<ProviderContainer> container = &ref.container();
        // Held weakly, so that the listener does not keep alive a counter its provider has
        // dropped.
        const std::weak_ptr<TablesRevision> weak = revision;
        // Set on the committing thread, cleared when the bump runs: one bump per burst.
        auto pending = std::make_shared<std::atomic<bool>>(false);
        const int listener = db->connection().addChangeListener(
            [read = QSet<QString>(tables.cbegin(), tables.cend()), container, weak,
             pending](const QSet<QString> &changed) {
                // The flag is touched only when a table of the set changed. If three such commits
                // come before the bump runs, the first turns it from false to true and posts; the
                // other two find true and return.
                if (!changed.intersects(read) || pending->exchange(true))
                    return;
                postToContainer(container, [weak, pending](ProviderContainer &) {
                    // Cleared before the bump, so that a commit arriving during the bump posts
                    // another one and is not lost.
                    pending->store(false);
                    if (const std::shared_ptr<TablesRevision> counter = weak.lock())
                        counter->bump();
                });
            });
        // Capturing db keeps the connection alive until its listener has been removed.
        ref.onDispose([db, listener] { db->connection().removeChangeListener(listener); });
        return revision;
    },
    true);

} // namespace

void readsTables(ProviderRef &ref, const QList<TableName> &read)
{
    QStringList tables;
    for (const TableName &table : read)
        tables << QString::fromLatin1(table.sql());
    // The list is the family's key, so equal sets must give equal lists: "b, a, b" and "a, b" both
    // become "a, b" and share a counter.
    tables.sort();
    tables.removeDuplicates();
    (void)ref.watch(tablesRevisionProvider(tables));
}

void followsCollections(ProviderRef &ref, const QStringList &collections)
{
    for (const QString &collection : collections)
        (void)ref.watch(collectionRevisionProvider(collection));
}

std::function<void()> retryOf(ProviderContainer &container, const ProviderBase &provider)
{
    const QPointer<ProviderContainer> owner = &container;
    // Only the address is kept: the provider must outlive the returned function, while the
    // container may go first.
    const ProviderBase *read = &provider;
    return [owner, read] {
        if (owner)
            owner->invalidate(*read);
    };
}

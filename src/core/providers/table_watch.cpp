#include "core/providers/table_watch.h"

#include "data/local/database_connection.h"

#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <utility>

void followTables(ProviderRef &ref, const ProviderBase &self, DatabaseConnection &connection,
                  std::shared_ptr<void> owner, QSet<QString> tables)
{
    const QPointer<ProviderContainer> container = &ref.container();
    const ProviderBase *provider = &self;
    // One rebuild is asked for; the next build watches anew.
    auto asked = std::make_shared<std::atomic<bool>>(false);
    // Told on the committing thread; the rebuild runs on the container's.
    const int listener = connection.addChangeListener(
        [tables = std::move(tables), container, provider, asked](const QSet<QString> &changed) {
            if (!changed.intersects(tables) || asked->exchange(true) || !container)
                return;
            QMetaObject::invokeMethod(
                container.data(),
                [container, provider] {
                    if (container)
                        container->invalidate(*provider);
                },
                Qt::QueuedConnection);
        });
    ref.onDispose([&connection, owner = std::move(owner), listener, asked] {
        asked->store(true); // a commit reported after this build has gone asks nothing
        connection.removeChangeListener(listener);
    });
}

#include "application/core/providers/table_watch.h"

#include "application/core/database/database_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "data/sync/mirror_activity.h"

#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <utility>

namespace {

// One build's watch of the tables its read is made of. It asks for one new build, however many
// commits came: a commit of a mirror round once the mirror is idle, any other at once; and while
// the build's own read is still on its way, only once that read has ended, so that two reads of
// the same provider never run side by side.
class TableFollow final : public std::enable_shared_from_this<TableFollow>
{
public:
    TableFollow(ProviderContainer &container, const ProviderBase &provider,
                std::shared_ptr<MirrorActivity> mirror)
        : m_container(&container)
        , m_provider(&provider)
        , m_mirror(std::move(mirror))
    {}

    // On the committing thread.
    void committed()
    {
        if (m_mirror && m_mirror->isMirrorThread()) {
            m_afterMirror = true;
            return;
        }
        ask();
    }

    // On the thread that ended the last mirror work.
    void mirrorIdle()
    {
        if (m_afterMirror.exchange(false))
            ask();
    }

    // When the build goes; what is still on its way asks for nothing.
    void close() { m_closed = true; }

private:
    void ask()
    {
        if (m_closed || m_asked.exchange(true))
            return;
        postToContainer(m_container, [self = shared_from_this()](ProviderContainer &container) {
            self->reloadWhenSettled(container);
        });
    }

    void reloadWhenSettled(ProviderContainer &container)
    {
        if (m_closed)
            return;
        ChangeNotifier *notifier = container.notifierOf(*m_provider);
        if (!notifier || notifier->isSettled()) {
            container.invalidate(*m_provider);
            return;
        }
        QObject::connect(
            notifier, &ChangeNotifier::settled, &container,
            [weak = weak_from_this(), owner = QPointer<ProviderContainer>(&container)] {
                const std::shared_ptr<TableFollow> self = weak.lock();
                if (self && owner && !self->m_closed)
                    owner->invalidate(*self->m_provider);
            },
            Qt::SingleShotConnection);
    }

    QPointer<ProviderContainer> m_container;
    const ProviderBase *m_provider;
    std::shared_ptr<MirrorActivity> m_mirror;
    std::atomic<bool> m_afterMirror{false};
    std::atomic<bool> m_asked{false};
    std::atomic<bool> m_closed{false};
};

} // namespace

void readsTables(ProviderRef &ref, const QList<TableName> &names)
{
    QStringList tables;
    for (const TableName &table : names)
        tables << QString::fromLatin1(table.sql());
    const std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
    const std::shared_ptr<MirrorActivity> mirror = ref.read(mirrorActivityProvider);
    auto follow = std::make_shared<TableFollow>(ref.container(), ref.provider(), mirror);
    const std::weak_ptr<TableFollow> weak = follow;
    const int listener = db->connection().addChangeListener(
        [read = QSet<QString>(tables.cbegin(), tables.cend()), weak](const QSet<QString> &changed) {
            if (!changed.intersects(read))
                return;
            if (const std::shared_ptr<TableFollow> follow = weak.lock())
                follow->committed();
        });
    const int idle = mirror->addIdleListener([weak] {
        if (const std::shared_ptr<TableFollow> follow = weak.lock())
            follow->mirrorIdle();
    });
    ref.onDispose([db, mirror, listener, idle, follow] {
        follow->close();
        db->connection().removeChangeListener(listener);
        mirror->removeIdleListener(idle);
    });
}

void followsCollections(ProviderRef &ref, const QStringList &collections)
{
    for (const QString &collection : collections)
        (void)ref.watch(collectionRevisionProvider(collection));
}

std::function<void()> retryOf(ProviderContainer &container, const ProviderBase &provider)
{
    const QPointer<ProviderContainer> owner = &container;
    const ProviderBase *read = &provider;
    return [owner, read] {
        if (owner)
            owner->invalidate(*read);
    };
}

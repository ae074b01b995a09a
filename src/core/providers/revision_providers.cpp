/*
 * Registers the change counters that providers watch in order to rebuild, and gives code on other
 * threads a way to move one. A worker calls the function made by dataRevisionBumper, which goes
 * through onContainerThread to reach the container's thread, where the counter is read and bumped.
 * The container is held by QPointer along the way, so a call that comes after its end does
 * nothing.
 */
#include "core/providers/revision_providers.h"

#include <QMetaObject>

#include <stdexcept>
#include <utility>

const NotifierProvider<DataRevision>
    dataRevisionProvider(QStringLiteral("dataRevisionProvider"),
                         [](ProviderRef &) { return std::make_shared<DataRevision>(); });

const NotifierProvider<SyncRevision>
    syncRevisionProvider(QStringLiteral("syncRevisionProvider"),
                         [](ProviderRef &) { return std::make_shared<SyncRevision>(); });

const ProviderFamily<std::shared_ptr<CollectionRevision>, QString> collectionRevisionProvider(
    QStringLiteral("collectionRevisionProvider"),
    [](ProviderRef &, const QString &) { return std::make_shared<CollectionRevision>(); });

const NotifierProvider<LocalWriteSignal>
    localWriteSignalProvider(QStringLiteral("localWriteSignalProvider"),
                             [](ProviderRef &) { return std::make_shared<LocalWriteSignal>(); });

const NotifierProvider<SyncQueueRevision>
    syncQueueRevisionProvider(QStringLiteral("syncQueueRevisionProvider"),
                              [](ProviderRef &) { return std::make_shared<SyncQueueRevision>(); });

void onContainerThread(QPointer<ProviderContainer> container,
                       std::function<void(ProviderContainer &)> fn)
{
    if (!container)
        return;
    // Called on the container's own thread, fn runs at once, before this returns; from another
    // thread it is queued.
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

std::function<void()> dataRevisionBumper(ProviderRef &ref)
{
    // The container is kept and not ref, since the function may be called long after this build
    // has ended.
    const QPointer<ProviderContainer> container = &ref.container();
    return [container] {
        onContainerThread(container,
                          [](ProviderContainer &c) { c.read(dataRevisionProvider)->bump(); });
    };
}

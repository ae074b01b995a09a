#include "core/providers/revision_providers.h"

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

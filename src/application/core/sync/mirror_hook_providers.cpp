#include "application/core/sync/mirror_hook_providers.h"

#include "application/core/sync/sync_service_providers.h"
#include "data/sync/sync_service.h"

#include <memory>

// The hooks hold the service weakly: a reader outliving a sign-out must not keep the old
// session's sync engine alive, and then simply mirrors nothing.
const Provider<CloudReadApi::MirrorCallback> mirrorAfterReadProvider(
    QStringLiteral("mirrorAfterReadProvider"),
    [](ProviderRef &ref) -> CloudReadApi::MirrorCallback {
        const std::shared_ptr<SyncService> service = ref.watch(syncServiceProvider);
        if (!service)
            return {};
        return [weak = std::weak_ptr<SyncService>(service)](const QString &collection) {
            // Started in the background; a failed mirror stays in
            // its future and is tried again by the next read.
            if (const auto s = weak.lock())
                (void)s->mirrorAfterRead(collection);
        };
    });

const Provider<FullMirrorResync> fullMirrorResyncProvider(
    QStringLiteral("fullMirrorResyncProvider"), [](ProviderRef &ref) -> FullMirrorResync {
        const std::shared_ptr<SyncService> service = ref.watch(syncServiceProvider);
        if (!service)
            return {};
        return [weak = std::weak_ptr<SyncService>(service)] {
            if (const auto s = weak.lock())
                s->fullMirrorResync();
        };
    });

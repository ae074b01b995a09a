#include "core/providers/mirror_hook_providers.h"

#include "core/providers/sync_service_providers.h"

#include <memory>

// The sync service does not mirror yet: until it does, reads leave the local tables as they are
// and the re-sync does nothing. Its mirror entry points plug in here.
const Provider<CloudReadApi::MirrorCallback>
    mirrorAfterReadProvider(QStringLiteral("mirrorAfterReadProvider"),
                            [](ProviderRef &ref) -> CloudReadApi::MirrorCallback {
                                (void)ref.watch(syncServiceProvider);
                                return {};
                            });

const Provider<FullMirrorResync>
    fullMirrorResyncProvider(QStringLiteral("fullMirrorResyncProvider"),
                             [](ProviderRef &ref) -> FullMirrorResync {
                                 (void)ref.watch(syncServiceProvider);
                                 return {};
                             });

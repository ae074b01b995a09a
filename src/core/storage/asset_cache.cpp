#include "core/storage/asset_cache.h"

// TODO: build over directusClientProvider once the cloud client lands; the container's override
// stands in for it in tests.
const Provider<std::shared_ptr<AssetCache>> directusAssetCacheProvider(
    QStringLiteral("directusAssetCacheProvider"),
    [](ProviderRef &) { return std::shared_ptr<AssetCache>(); });

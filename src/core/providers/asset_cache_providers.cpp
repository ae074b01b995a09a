#include "core/providers/asset_cache_providers.h"

#include "core/providers/app_providers.h"
#include "data/remote/directus_asset_cache.h"
#include "data/remote/directus_client.h"

const Provider<std::shared_ptr<AssetCache>>
    directusAssetCacheProvider(QStringLiteral("directusAssetCacheProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        const QString baseUrl = ref.read(cloudSettingsProvider).baseUrl;
        return std::shared_ptr<AssetCache>(
            new DirectusAssetCache(*client, baseUrl, DirectusAssetCache::defaultFolder()),
            [client](AssetCache *cache) { delete cache; });
    });

/*
 * Builds the picture cache on top of the cloud client, which it keeps alive for as long as the
 * cache exists.
 */
#include "core/providers/asset_cache_providers.h"

#include "core/providers/app_providers.h"
#include "core/providers/keep_alive.h"
#include "data/remote/directus_asset_cache.h"
#include "data/remote/directus_client.h"

const Provider<std::shared_ptr<AssetCache>>
    directusAssetCacheProvider(QStringLiteral("directusAssetCacheProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        // A plain read is enough here: the client already depends on these settings through its
        // transport, so a new base URL rebuilds this cache too.
        const QString baseUrl = ref.read(cloudSettingsProvider).baseUrl;
        return keepingAlive(std::make_unique<DirectusAssetCache>(
                                *client, baseUrl, DirectusAssetCache::defaultFolder()),
                            client);
    });

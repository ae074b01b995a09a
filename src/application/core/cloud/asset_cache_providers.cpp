/*
 * Provides the parts of the cloud file cache with separate lifetimes: the store and the download
 * pool depend on no other provider, while the cache itself is rebuilt with the client.
 */
#include "application/core/cloud/asset_cache_providers.h"

#include "application/core/app/app_providers.h"
#include "application/core/providers/keep_alive.h"
#include "data/remote/directus_asset_cache.h"
#include "data/remote/directus_client.h"

#include <QThreadPool>

const Provider<std::shared_ptr<AssetFileStore>>
    assetFileStoreProvider(QStringLiteral("assetFileStoreProvider"), [](ProviderRef &) {
        return DirectusAssetCache::openStore(DirectusAssetCache::defaultFolder());
    });

const Provider<std::shared_ptr<AssetCache>>
    directusAssetCacheProvider(QStringLiteral("directusAssetCacheProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        // Reading is enough here: the client is watched and already follows the settings through
        // its transport, so a new base URL brings a new cache.
        const QString baseUrl = ref.read(cloudSettingsProvider).baseUrl;
        // The client is passed by reference and needs keepingAlive; the store is passed as a
        // shared pointer and does not.
        return keepingAlive(std::make_unique<DirectusAssetCache>(*client, baseUrl,
                                                                 ref.watch(assetFileStoreProvider)),
                            client);
    });

const Provider<std::shared_ptr<QThreadPool>>
    assetFetchPoolProvider(QStringLiteral("assetFetchPoolProvider"), [](ProviderRef &) {
        auto pool = std::make_shared<QThreadPool>();
        // Downloads started beyond this limit wait in the pool's queue until a thread is free.
        pool->setMaxThreadCount(AssetCache::maxConcurrentFetches);
        return pool;
    });

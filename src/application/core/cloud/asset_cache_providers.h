#pragma once

#include "application/core/providers/provider_container.h"

#include <memory>

class AssetCache;
class AssetFileStore;
class QThreadPool;

// The device's one store of cloud files, in the default cache folder; every asset cache shares it.
extern const Provider<std::shared_ptr<AssetFileStore>> assetFileStoreProvider;
// The asset cache over the cloud client; a new client gets a new cache over the same store.
// Null only where a test supplies none: pictures stored on the cloud then show their fallback.
extern const Provider<std::shared_ptr<AssetCache>> directusAssetCacheProvider;
// Threads of their own for downloads, which wait on the network, so that database work queued on
// the shared pool is never stuck behind a page of pictures.
extern const Provider<std::shared_ptr<QThreadPool>> assetFetchPoolProvider;

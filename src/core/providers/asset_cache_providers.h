#pragma once

#include "core/providers/provider_container.h"

#include <memory>

class AssetCache;

// The asset cache over the cloud client; a new client gets a new cache over the same folder.
// Null only where a test supplies none: pictures stored on the cloud then show their fallback.
extern const Provider<std::shared_ptr<AssetCache>> directusAssetCacheProvider;

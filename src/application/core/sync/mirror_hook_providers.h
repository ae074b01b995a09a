#pragma once

#include "application/core/providers/provider_container.h"
#include "data/cloud_read/cloud_read_api.h"

#include <functional>

// Replaces this device's business data with a fresh copy from the cloud. Blocks; throws
// UnsentWritesException, before anything is deleted, while writes wait in the outbox.
using FullMirrorResync = std::function<void()>;

// What the mirror engine of the sync service offers the readers, both empty when there is no
// sync service: the mirror a cloud read starts for the collection it read, and the full re-sync.
extern const Provider<CloudReadApi::MirrorCallback> mirrorAfterReadProvider;
extern const Provider<FullMirrorResync> fullMirrorResyncProvider;

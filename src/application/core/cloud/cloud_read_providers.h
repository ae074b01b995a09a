#pragma once

#include "application/core/providers/provider_container.h"

#include <memory>

class CloudReadApi;

// The cloud read API of the signed-in tenant while its data lives in the cloud
// (cloudDirectProvider), none otherwise: repositories that get none read their local tables.
// Scoped to the operational branch, restricted for every role but the owner, mirroring through
// the sync service. Rebuilt, with nothing in flight, whenever one of those inputs changes.
extern const Provider<std::shared_ptr<CloudReadApi>> cloudReadApiProvider;

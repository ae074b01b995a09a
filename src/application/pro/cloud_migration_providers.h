#pragma once

#include "application/core/providers/provider_container.h"

// A pro tenant whose data has not been moved to the cloud yet: its writes wait in the outbox for
// the cloud migration, and what needs the cloud waits with them.
extern const Provider<bool> awaitingCloudMigrationProvider;

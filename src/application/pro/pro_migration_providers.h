#pragma once

#include "application/core/providers/provider_container.h"

#include <memory>

class ProMigrationService;

// The cloud migration of the signed-in owner's tenant: in pro with a sync recorder and a user
// with a tenant; none otherwise.
extern const Provider<std::shared_ptr<ProMigrationService>> proMigrationServiceProvider;

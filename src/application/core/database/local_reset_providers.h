#pragma once

#include "application/core/providers/provider_container.h"

#include <memory>

class LocalResetService;

// The wipe of sign-out and of the pro demo, over the main database and the sync store.
extern const Provider<std::shared_ptr<LocalResetService>> localResetServiceProvider;

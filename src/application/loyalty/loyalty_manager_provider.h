#pragma once

#include "application/core/providers/provider_container.h"

// The signed-in user may configure loyalty: an owner or an admin; false with nobody signed in.
extern const Provider<bool> loyaltyManagerProvider;

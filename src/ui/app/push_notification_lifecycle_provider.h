#pragma once

#include "application/core/providers/provider_container.h"

#include <memory>

class PushNotificationLifecycle;

// The push lifecycle, routing opened notifications through the router; the root application
// keeps it for the whole run.
extern const Provider<std::shared_ptr<PushNotificationLifecycle>> pushNotificationLifecycleProvider;

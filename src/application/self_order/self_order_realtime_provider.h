#pragma once

#include "application/core/providers/provider_container.h"

#include <memory>

class DirectusRealtime;

// The realtime connection of the self-order inbox, or none. It exists only in pro, with the
// self-order module on, a signed-in user of a tenant and the device online; each change event of
// "Orders" bumps that collection's signal. It signs in with a live token, renewed through the
// cloud client when the stored one has lapsed or the server refused the token itself (any other
// refusal only waits). Rebuilding or releasing the provider closes the socket.
extern const Provider<std::shared_ptr<DirectusRealtime>> selfOrderRealtimeProvider;
// Whether the inbox's realtime connection is open. The shell watches this for as long as it
// lives, which keeps the connection (and releases it with the shell).
extern const Provider<bool> selfOrderLiveUpdatesProvider;

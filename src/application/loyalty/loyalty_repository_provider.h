#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"

#include <QString>

#include <memory>

class LoyaltyRepository;
class SyncStore;
class ProviderContainer;

// The loyalty client of the signed-in user's tenant; null with nobody signed in or no tenant.
// A new user, tenant, cloud client or database gives a new object.
extern const Provider<std::shared_ptr<LoyaltyRepository>> loyaltyRepositoryProvider;

// The cloud id of a local customer id, or the id itself when the id map has none (a customer
// made in the cloud, or a lite id). Read once per id off the GUI thread.
extern const ProviderFamily<std::shared_ptr<FutureNotifier<QString>>, QString>
    loyaltyCustomerIdProvider;

// The cloud id of a local customer id as loyaltyCustomerIdProvider reads it; blocks, so call it
// off the GUI thread. Without a store the id stands for itself.
[[nodiscard]] QString loyaltyCloudCustomerId(const std::shared_ptr<SyncStore> &store,
                                             const QString &localId);

// loyaltyText in the application's chosen language (the system's until one is chosen).
[[nodiscard]] QString loyaltyText(ProviderContainer &container, const QString &indonesian,
                                  const QString &english);

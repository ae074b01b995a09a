#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "application/self_order/data/self_order_models.h"

#include <QList>

#include <chrono>
#include <functional>
#include <memory>

class SelfOrderRepository;
class SelfOrderServiceClient;

// The self-order web service with the signed-in user's stored access token, for a provider's
// build (it watches the settings and the token store).
[[nodiscard]] SelfOrderServiceClient selfOrderServiceFor(ProviderRef &ref);

// The self-orders and their review: none without the cloud reader.
extern const Provider<std::shared_ptr<SelfOrderRepository>> selfOrderRepositoryProvider;
// The operational branch's self-orders, newest first; empty without a repository or a branch.
// A read that takes longer than the limit, or that the HTTP client fails, fails with
// SelfOrderInboxUnavailableException; other failures pass unchanged.
extern const NotifierProvider<FutureNotifier<QList<SelfOrderInboxItem>>> selfOrderInboxProvider;
// The inbox's orders still waiting ("Incoming"); fails when the inbox does. Kept alive.
extern const NotifierProvider<FutureNotifier<int>> selfOrderIncomingCountProvider;

// How long the whole inbox read may take.
inline constexpr std::chrono::seconds selfOrderInboxTimeLimit{8};

// Runs read on its own worker and waits for it at most `limit` by the application clock; a
// later answer is dropped. Throws SelfOrderInboxUnavailableException for a time-out and for an
// HTTP failure of read, and read's other failures as they are. Blocking.
[[nodiscard]] QList<SelfOrderInboxItem>
readInboxWithin(std::chrono::milliseconds limit, std::function<QList<SelfOrderInboxItem>()> read);

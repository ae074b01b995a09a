/*
 * Runs the loyalty screens' server calls and journal changes as background tasks. Each function
 * reads its providers on the calling thread, captures the resulting objects and passes a lambda to
 * runAsync, so the container is not touched from the worker. A task keeps the repository it
 * started with, even if the tenant changes meanwhile. Absent objects are checked inside the
 * lambda, which lets the error travel through the future instead of being thrown at the caller.
 */
#include "application/loyalty/loyalty_actions.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/provider_container.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"
#include "application/loyalty/loyalty_repository_provider.h"
#include "application/loyalty/loyalty_requests_provider.h"
#include "application/loyalty/data/loyalty_repository.h"
#include "domain/sale/loyalty_record.h"

#include <QPointer>

#include <memory>
#include <stdexcept>
#include <utility>

namespace LoyaltyActions {

namespace {

// Called inside the tasks, so a missing repository fails the future. It is null when nobody with a
// tenant is signed in.
std::shared_ptr<LoyaltyRepository> repositoryOf(const std::shared_ptr<LoyaltyRepository> &found)
{
    if (!found)
        throw std::runtime_error("no loyalty repository");
    return found;
}

} // namespace

QFuture<LoyaltyMemberCardData> loadCard(ProviderContainer &container, QString customerId,
                                        bool checkout)
{
    const std::shared_ptr<LoyaltyRepository> repository = container.read(loyaltyRepositoryProvider);
    const bool online = container.read(isOnlineProvider);
    const std::shared_ptr<SyncStore> store = container.read(syncStoreProvider);
    std::shared_ptr<SyncService> sync;
    std::optional<QString> branch;
    // In other cases sync and branch stay empty, and that is what skips the product update in the
    // task below.
    if (checkout && online) {
        branch = container.read(operationalBranchProvider);
        sync = container.read(loyaltyRecoverySyncProvider);
    }
    return runAsync(
        [repository, store, customerId = std::move(customerId), online, checkout, sync, branch] {
            LoyaltyMemberCardData data;
            data.program = repositoryOf(repository)->program(online);
            // With no programme, or one switched off, the card comes back without account or
            // history and no customer request is made.
            if (data.program && LoyaltyRecord::enabledFlag(*data.program)) {
                // The id map is read here on the worker because the lookup blocks.
                const QString cloudId = loyaltyCloudCustomerId(store, customerId);
                // Must finish before the account is read. If it throws, the load fails and no card
                // data is returned.
                if (sync && branch)
                    sync->prepareLoyaltyCheckout(*branch);
                data.account = repository->customer(cloudId, online);
                // History has no cached copy, so it is skipped offline; an online load for a
                // non-member leaves it empty too.
                if (!checkout && online && data.account)
                    data.history = repository->ledger(LoyaltyRecord::text(*data.account, "id"));
            }
            return data;
        });
}

QFuture<void> enroll(ProviderContainer &container, QString customerId)
{
    return runAsync([repository = container.read(loyaltyRepositoryProvider),
                     store = container.read(syncStoreProvider),
                     branch = container.read(operationalBranchProvider),
                     customerId = std::move(customerId)] {
        // Checked before the id lookup and the request, so nothing is sent without a branch,
        // although the repository itself would accept none.
        if (!repository || !branch)
            throw std::runtime_error("no repository or branch to enrol at");
        (void)repository->enroll(loyaltyCloudCustomerId(store, customerId), branch);
    });
}

QFuture<Json> members(ProviderContainer &container, QString search, int limit, int offset)
{
    const Json body{{"search", search}, {"limit", limit}, {"offset", offset}};
    return runAsync([repository = container.read(loyaltyRepositoryProvider), body] {
        Json data = repositoryOf(repository)->readData(QStringLiteral("members"), body);
        // readData passes on whatever "data" holds, so the list check is made here; an empty page
        // is still a list.
        if (!data.is_array())
            throw LoyaltyTypeError(QStringLiteral("\"data\" of members is not a list"));
        return data;
    });
}

QFuture<std::optional<Json>> program(ProviderContainer &container)
{
    // Asks the server whatever the connectivity state says, so a failed request fails the future
    // and does not fall back to the cache.
    return runAsync([repository = container.read(loyaltyRepositoryProvider)] {
        return repositoryOf(repository)->program(true);
    });
}

QFuture<void> configure(ProviderContainer &container, Json body)
{
    // The reply is checked to be an object and then dropped. The cached programme is not rewritten
    // here; a later online program call does that.
    return runAsync([repository = container.read(loyaltyRepositoryProvider), body] {
        (void)repositoryOf(repository)->request(QStringLiteral("configure"), body);
    });
}

QFuture<void> recover(ProviderContainer &container)
{
    return runAsync([sync = container.read(loyaltyRecoverySyncProvider)] {
        // Having no sync service is not an error: the future finishes normally with nothing done.
        if (!sync)
            return;
        sync->recoverLoyalty();
    });
}

QFuture<void> dismiss(ProviderContainer &container, QString id)
{
    return runAsync(
        [repository = container.read(loyaltyRequestsProvider)->repository(), id = std::move(id)] {
            if (repository)
                repository->acknowledge(id);
        });
}

QFuture<std::optional<LoyaltyRecoveredSale>> takeRecovered(ProviderContainer &container, QString id,
                                                           QString orderId, bool sale)
{
    return runAsync([repository = container.read(loyaltyRequestsProvider)->repository(),
                     id = std::move(id), orderId = std::move(orderId), sale] {
        if (!repository)
            throw std::runtime_error("no loyalty requests repository");
        // Acknowledged only once its sale was read: a failed read keeps the row listed.
        std::optional<LoyaltyRecoveredSale> found =
            sale ? repository->sale(orderId) : std::optional<LoyaltyRecoveredSale>();
        // Also reached when sale is false: the request then leaves the list and the result is
        // empty.
        repository->acknowledge(id);
        return found;
    });
}

} // namespace LoyaltyActions

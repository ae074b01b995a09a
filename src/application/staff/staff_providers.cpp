/*
 * Builds the staff API from the cloud client and settings, and the staff list on top of it. The
 * list provider watches the user and the app mode, so a change in either builds it anew. Only in
 * pro mode with a tenant does it go on to follow the staff collection and load through the API.
 */
#include "application/staff/staff_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/providers/keep_alive.h"
#include "application/core/providers/table_watch.h"
#include "application/core/session/session_providers.h"
#include "data/remote/directus_client.h"

#include <optional>

namespace {

using StaffList = QList<StaffMember>;
using StaffNotifier = std::shared_ptr<FutureNotifier<StaffList>>;

} // namespace

const Provider<std::shared_ptr<StaffApi>>
    staffApiProvider(QStringLiteral("staffApiProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        const CloudSettings settings = ref.watch(cloudSettingsProvider);
        // StaffApi is given the client itself, not the shared pointer, so the pointer goes along
        // to keep the client alive as long as the API.
        return keepingAlive(std::make_unique<StaffApi>(*client, settings.staffListFlowId,
                                                       settings.staffInviteFlowId,
                                                       ref.watch(roleIdsProvider)),
                            client);
    });

const NotifierProvider<FutureNotifier<QList<StaffMember>>>
    staffProvider(QStringLiteral("staffProvider"), [](ProviderRef &ref) {
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        // A missing user, a missing subscription and an empty one all count as no tenant.
        const bool hasTenant = user && !user->subscription.value_or(QString()).isEmpty();
        if (ref.watch(appModeProvider) != AppMode::Pro || !hasTenant)
            return std::make_shared<FutureNotifier<StaffList>>(AsyncValue<StaffList>::data({}));
        followsCollections(ref, {QString(staffCollection)});
        const std::shared_ptr<StaffApi> api = ref.watch(staffApiProvider);
        const std::optional<StaffNotifier> previous = ref.previous<StaffNotifier>();
        // A rebuild starts from the previous list's reloading state; a first build has none and
        // starts as plain loading.
        auto notifier = std::make_shared<FutureNotifier<StaffList>>(
            previous && *previous ? (*previous)->state().reloading()
                                  : AsyncValue<StaffList>::loading());
        notifier->load([api] { return api->list(); });
        return notifier;
    });

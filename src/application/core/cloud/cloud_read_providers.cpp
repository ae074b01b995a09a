#include "application/core/cloud/cloud_read_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/sync/mirror_hook_providers.h"
#include "application/core/session/session_providers.h"
#include "data/cloud_read/cloud_read_api.h"

namespace {

// The signed-in user's tenant id, or "": the API follows the tenant, not every change of the
// user record.
const Provider<QString>
    readTenantProvider(QStringLiteral("readTenantProvider"), [](ProviderRef &ref) {
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        return user ? user->subscription.value_or(QString()) : QString();
    });

} // namespace

const Provider<std::shared_ptr<CloudReadApi>> cloudReadApiProvider(
    QStringLiteral("cloudReadApiProvider"), [](ProviderRef &ref) -> std::shared_ptr<CloudReadApi> {
        if (!ref.watch(cloudDirectProvider))
            return nullptr;
        const QString tenant = ref.watch(readTenantProvider);
        if (tenant.isEmpty())
            return nullptr;
        const std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        CloudReadApi::Scope scope;
        scope.tenantId = tenant;
        scope.branchId = ref.watch(operationalBranchProvider);
        scope.restricted = ref.watch(effectiveRoleProvider) != StaffRole::Owner;
        // The API keeps the client it reads through alive.
        return std::shared_ptr<CloudReadApi>(
            new CloudReadApi(*client, std::move(scope), ref.watch(mirrorAfterReadProvider)),
            [client](CloudReadApi *api) { delete api; });
    });

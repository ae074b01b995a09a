#include "application/core/cloud/cloud_read_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/sync/mirror_hook_providers.h"
#include "application/core/session/session_providers.h"
#include "data/cloud_read/cloud_read_api.h"

namespace {

// The signed-in user's tenant id, or "": the API follows the tenant, not every change of the
// user record. A sign-out ends the scope as it begins: the screens still open read nothing more
// from the cloud while it ends the session and empties the device.
const Provider<QString>
    readTenantProvider(QStringLiteral("readTenantProvider"), [](ProviderRef &ref) {
        const AuthSessionState &session = ref.watch(authControllerProvider)->state();
        if (session.loading || !session.user)
            return QString();
        return session.user->subscription.value_or(QString());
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

/*
 * Yields false without a signed-in user and otherwise true for every role but Kasir, following
 * changes of both.
 */
#include "features/loyalty/application/loyalty_manager_provider.h"

#include "core/pro/app_mode_providers.h"
#include "core/providers/session_providers.h"

const Provider<bool>
    loyaltyManagerProvider(QStringLiteral("loyaltyManagerProvider"), [](ProviderRef &ref) {
        if (!ref.watch(signedInUserProvider))
            return false;
        return ref.watch(currentStaffRoleProvider) != StaffRole::Kasir;
    });

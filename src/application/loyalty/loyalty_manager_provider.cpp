/*
 * Tells whether the signed-in user may configure loyalty: any role but Kasir passes, and without a
 * user the role is not consulted.
 */
#include "application/loyalty/loyalty_manager_provider.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/session/session_providers.h"

const Provider<bool>
    loyaltyManagerProvider(QStringLiteral("loyaltyManagerProvider"), [](ProviderRef &ref) {
        if (!ref.watch(signedInUserProvider))
            return false;
        return ref.watch(currentStaffRoleProvider) != StaffRole::Kasir;
    });

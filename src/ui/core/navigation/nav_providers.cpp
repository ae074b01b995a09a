/*
 * Wraps the role filters in providers that watch the effective role, so the lists are worked out
 * again when it changes.
 */
#include "ui/core/navigation/nav_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/settings/feature_flags.h"

const Provider<QList<NavGroup>>
    visibleNavGroupsProvider(QStringLiteral("visibleNavGroupsProvider"), [](ProviderRef &ref) {
        const StaffRole role = ref.watch(effectiveRoleProvider);
        // Each switch is watched as the filter asks for it, so only switches of pages the role may
        // open trigger a rebuild.
        return visibleNavGroups(
            role, [&ref](const QString &key) { return ref.watch(featureEnabledProvider(key)); });
    });

const Provider<QList<PrimaryNavItem>> visiblePrimaryNavItemsProvider(
    QStringLiteral("visiblePrimaryNavItemsProvider"),
    [](ProviderRef &ref) { return visiblePrimaryNavItems(ref.watch(effectiveRoleProvider)); });

const Provider<QList<PrimaryNavItem>> visibleMobileNavItemsProvider(
    QStringLiteral("visibleMobileNavItemsProvider"),
    [](ProviderRef &ref) { return visibleMobileNavItems(ref.watch(effectiveRoleProvider)); });

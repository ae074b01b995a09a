#pragma once

#include "ui/core/navigation/nav_menu.h"
#include "application/core/providers/provider_container.h"

#include <QList>

// The menu tables for the signed-in user: the full menu follows the role and the module
// switches; the primary and phone destinations follow the role only.
extern const Provider<QList<NavGroup>> visibleNavGroupsProvider;
extern const Provider<QList<PrimaryNavItem>> visiblePrimaryNavItemsProvider;
extern const Provider<QList<PrimaryNavItem>> visibleMobileNavItemsProvider;

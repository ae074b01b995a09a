#include "ui/app/shell_placeholder_page.h"

#include "ui/app/router/app_routes.h"
#include "ui/app/router/placeholder_page.h"
#include "ui/app/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/nav_menu.h"
#include "application/common/shell_language.h"
#include "ui/core/navigation/tablet_workspace.h"

QString shellPageTitle(const QString &path)
{
    for (const NavGroup &group : navMenuGroups()) {
        for (const NavItem &item : group.items) {
            if (item.path == path)
                return item.label;
        }
    }
    for (const PrimaryNavItem &item : primaryNavItems()) {
        if (item.path == path)
            return item.label;
    }
    // Sidebar entries depend on these inputs, so the mode, features and role are all opened up: a
    // route hidden from the current user still finds its label.
    SidebarInputs everything;
    everything.mode = AppMode::Pro;
    everything.featureEnabled = [](const QString &) { return true; };
    everything.loyaltyManager = true;
    for (const TabletWorkspace workspace : {TabletWorkspace::Operations, TabletWorkspace::Manage,
                                            TabletWorkspace::Settings, TabletWorkspace::Account}) {
        for (const SidebarSection &section : tabletSidebarSections(workspace, everything)) {
            for (const SidebarEntry &entry : section.entries) {
                // An entry labelled "Ringkasan" is passed over, and the search goes on to later
                // entries and then the route name.
                if (entry.route == path && entry.label != QLatin1String("Ringkasan"))
                    return entry.label;
            }
        }
    }
    // A path without a route name comes back unchanged.
    return AppRoutes::nameOf(path).value_or(path);
}

QWidget *shellPlaceholderPage(const RoutePageContext &context, QWidget *parent)
{
    const QString title = shellPageTitle(context.location);
    AppShellOptions options;
    options.title = title;
    options.body = new PlaceholderPage(shellText(context.container, title),
                                       AppRoutes::nameOf(context.location).value_or(QString()));
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

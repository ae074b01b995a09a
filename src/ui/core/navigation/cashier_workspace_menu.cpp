/*
 * Fills a menu view with one section of the cashier's entries, each going to its route when
 * chosen; the settings flag picks both the entries and the section's title.
 */
#include "ui/core/navigation/cashier_workspace_menu.h"

#include "ui/core/navigation/router/app_router.h"
#include "application/common/shell_language.h"
#include "ui/core/navigation/tablet_workspace.h"
#include "ui/core/widgets/bd_menu_view.h"

#include <QVBoxLayout>

CashierWorkspaceMenu::CashierWorkspaceMenu(ProviderContainer &container, bool settings,
                                           QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_menu = new BdMenuView(this);
    m_menu->setPadding(QMargins(16, 16, 16, 16));
    BdMenuSection section;
    section.title =
        shellText(container, settings ? QStringLiteral("Umum") : QStringLiteral("Kelola usaha"));
    for (const SidebarEntry &entry : cashierMenuEntries(settings)) {
        // The action copies the route, as entry lasts for one turn of the loop, but holds the
        // container by reference, so the container must outlive the menu.
        section.entries.append(
            {BdIcons::icon(entry.icon),
             shellText(container, entry.label),
             shellText(container, cashierMenuSubtitle(entry.route)),
             [&container, route = entry.route] { container.read(routerProvider)->go(route); },
             {},
             {}});
    }
    m_menu->setSections({section});
    column->addWidget(m_menu);
}

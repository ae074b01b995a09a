#pragma once

#include "application/core/app_mode/app_mode.h"
#include "ui/core/widgets/bd_icons.h"
#include "domain/operations/operations_counters.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// The areas whose pages show a context sidebar on tablets and desktops.
enum class TabletWorkspace { Operations, Manage, Settings, Account };

// By the whole location; anything else (a query, a trailing slash) has none.
[[nodiscard]] std::optional<TabletWorkspace> tabletWorkspaceForLocation(const QString &location);
// Its name in the title block (Indonesian) and its hub page.
[[nodiscard]] QString tabletWorkspaceName(TabletWorkspace workspace);
[[nodiscard]] QString tabletWorkspaceRoot(TabletWorkspace workspace);
// 232 on a window at least 1024 wide, else 208.
[[nodiscard]] int tabletContextSidebarWidth(QSize window);

struct SidebarEntry
{
    BdIcon icon = BdIcon::Dashboard;
    QString label; // Indonesian
    QString route;
    int badge = 0;

    bool operator==(const SidebarEntry &) const = default;
};

// A section of a sidebar; the untitled first one holds the "Ringkasan" tile.
struct SidebarSection
{
    QString label;
    QList<SidebarEntry> entries;

    bool operator==(const SidebarSection &) const = default;
};

// What the sidebars depend on.
struct SidebarInputs
{
    StaffRole role = StaffRole::Owner;
    AppMode mode = AppMode::Lite;
    std::function<bool(const QString &featureKey)> featureEnabled;
    OperationsCounters counters;
    bool loyaltyManager = false;
};

// The sections of a workspace's sidebar, a cashier getting the short lists in the manage and
// settings workspaces.
[[nodiscard]] QList<SidebarSection> tabletSidebarSections(TabletWorkspace workspace,
                                                          const SidebarInputs &inputs);
// The cashier's short list of the settings (flag set) or manage workspace.
[[nodiscard]] QList<SidebarEntry> cashierMenuEntries(bool settings);
[[nodiscard]] QString cashierMenuSubtitle(const QString &route);

#pragma once

#include "ui/core/navigation/tablet_workspace.h"
#include "ui/core/navigation/branch_selector_model.h"

#include <QString>

#include <optional>

// "" and "/" are the home page; any other text stays as it is.
[[nodiscard]] QString normalizeAppShellLocation(const QString &location);
// The path of a router location (without its query), normalized.
[[nodiscard]] QString appShellPath(const QString &location);

[[nodiscard]] TabletBranchSelectorMode tabletBranchSelectorModeForLocation(const QString &location);

// The second line of the tablet title block for a page outside the workspaces that gives no
// description of its own.
[[nodiscard]] QString topBarDescription(const QString &location, const QString &title,
                                        const QString &language);

// The width of the phone end drawer: 0.82 of the screen, at most 320.
[[nodiscard]] double sideDrawerWidth(double screenWidth);

// What a page states about itself that changes its frame.
struct AppShellPageFacts
{
    QString title;
    std::optional<QString> description;
    std::optional<QString> backRoute;
};

enum class ShellLeading { None, BackToTarget, Pop };

// Everything the scaffold decides from the screen, the router and the page.
struct AppShellFrame
{
    bool tablet = false;
    bool pushed = false;
    QString location;
    std::optional<TabletWorkspace> workspace;
    TabletBranchSelectorMode branchMode = TabletBranchSelectorMode::Hidden;
    std::optional<QString> backTarget;
    bool phoneBar = false;
    ShellLeading leading = ShellLeading::None;
    bool accountAction = false;
    // The tablet title block (already in the interface language).
    QString titleLine;
    QString subtitleLine;

    bool operator==(const AppShellFrame &) const = default;
};

[[nodiscard]] AppShellFrame appShellFrame(bool tablet, bool pushed, const QString &location,
                                          const AppShellPageFacts &page, const QString &language);

#pragma once

#include "application/core/app_mode/app_mode.h"
#include "ui/core/widgets/bd_icons.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One page of the full menu. Labels are Indonesian; screens show them through appText.
struct NavItem
{
    QString path;
    QString routeName;
    BdIcon icon = BdIcon::Home;
    QString label;
    QString shortLabel; // empty: none
    QString featureKey; // empty: no module switch

    bool operator==(const NavItem &) const = default;
};

struct NavGroup
{
    QString title; // empty for the first, untitled group
    QList<NavItem> items;

    bool operator==(const NavGroup &) const = default;
};

// One primary destination: a hub and the pages that count as inside it.
struct PrimaryNavItem
{
    QString path;
    QString routeName;
    BdIcon icon = BdIcon::Home;
    QString label;
    QStringList childPaths;

    // The location is the item's path or one of its child paths, compared as whole texts.
    [[nodiscard]] bool matches(const QString &location) const;

    bool operator==(const PrimaryNavItem &) const = default;
};

// The constant tables.
[[nodiscard]] const QList<NavGroup> &navMenuGroups();
[[nodiscard]] const QList<PrimaryNavItem> &primaryNavItems();
// The primary destinations without "Akun".
[[nodiscard]] const QList<PrimaryNavItem> &mobileNavItems();
// Path -> module switch key of every menu page that has one, in menu order.
[[nodiscard]] const QMap<QString, QString> &kFeatureRouteKeys();

// The tables for a role (paths are tested, never route names). The full menu also drops module
// pages whose switch is off and groups left empty.
[[nodiscard]] QList<NavGroup>
visibleNavGroups(StaffRole role, const std::function<bool(const QString &featureKey)> &enabled);
// A kasir also loses "/accountPage", which the role rule itself allows.
[[nodiscard]] QList<PrimaryNavItem> visiblePrimaryNavItems(StaffRole role);
[[nodiscard]] QList<PrimaryNavItem> visibleMobileNavItems(StaffRole role);

// A phone destination other than the cashier page matches, whatever the role.
[[nodiscard]] bool isMobilePrimaryLocation(const QString &location);
// The hub a phone page goes back to: "/managePage" or "/settingsPage" for their child pages.
[[nodiscard]] std::optional<QString> mobileParentRouteForLocation(const QString &location);

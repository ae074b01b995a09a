#pragma once

#include "application/core/app_mode/app_mode.h"

#include <QList>
#include <QString>

#include <optional>

// One route of the application: its path, the roles that may open it and its module switch.
struct AppRoute
{
    QString path;
    bool owner = true;
    bool admin = true;
    bool kasir = true;
    QString featureKey; // empty: no module switch
    bool inShell = true;
    bool hasName = true;
};

namespace AppRoutes {

inline constexpr const char *Splash = "/";
inline constexpr const char *IntroLanguage = "/introLanguage";
inline constexpr const char *Onboarding = "/onboardingPage";
inline constexpr const char *Login = "/loginPage";
inline constexpr const char *Home = "/homePage";
inline constexpr const char *Account = "/accountPage";
inline constexpr const char *AccountMigration = "/accountMigrationPage";
inline constexpr const char *OrderCompleted = "/orderCompletedPage";

// Entry routes first, then the shell routes in menu order.
[[nodiscard]] const QList<AppRoute> &all();
[[nodiscard]] const AppRoute *find(const QString &pathOrName);
// "/pOSPage" -> "POSPage"; none for "/" and "/settingsLoyaltyPage".
[[nodiscard]] std::optional<QString> nameOf(const QString &path);
// The location that opens the completed page of an order, for any feature that finishes a sale.
[[nodiscard]] QString orderCompletedLocation(const QString &orderId);

} // namespace AppRoutes

[[nodiscard]] bool roleAllows(StaffRole role, const QString &pathOrName);

// Everything the redirect reads, taken at the moment it runs.
struct RedirectSnapshot
{
    bool restored = false;
    bool hasLanguage = false;
    bool onboardingDue = false;
    bool signedIn = false;
    StaffRole role = StaffRole::Owner;
    AppMode mode = AppMode::Lite;
    // Module switch key -> on. A key that is absent counts as off.
    QList<QString> enabledFeatures;
};

// Where a navigation to `location` must go instead, or none to stay.
[[nodiscard]] std::optional<QString> redirectFor(const RedirectSnapshot &state,
                                                 const QString &location);

/*
 * Holds the fixed route table and decides where a location may lead. Lookups by path or by name
 * scan that table, and the role check reads the flags of the route found. The redirect is a chain
 * of tests in which the first that applies wins: startup, language, onboarding and sign-in come
 * before role, app mode and feature switches. The table is the only state, so equal inputs give
 * equal answers.
 */
#include "app/router/app_routes.h"

namespace {

AppRoute entry(const char *path, bool hasName = true)
{
    AppRoute route;
    route.path = QString::fromLatin1(path);
    route.inShell = false;
    route.hasName = hasName;
    return route;
}

// Roles: "OAK", "OA" or "O".
AppRoute shell(const char *path, const char *roles, const char *feature = "", bool hasName = true)
{
    // Each letter is looked for on its own: "OA" sets owner and admin and leaves kasir false.
    const QString r = QString::fromLatin1(roles);
    AppRoute route;
    route.path = QString::fromLatin1(path);
    route.owner = r.contains(QLatin1Char('O'));
    route.admin = r.contains(QLatin1Char('A'));
    route.kasir = r.contains(QLatin1Char('K'));
    // An empty key means the route hangs on no switch, and redirectFor skips its feature test.
    route.featureKey = QString::fromLatin1(feature);
    route.hasName = hasName;
    return route;
}

} // namespace

// The list is built on the first call and never changes, so the pointers find returns into it stay
// good while the program runs.
const QList<AppRoute> &AppRoutes::all()
{
    static const QList<AppRoute> routes{
        entry("/", false),
        entry("/introLanguage"),
        entry("/onboardingPage"),
        entry("/loginPage"),
        shell("/homePage", "OAK"),
        shell("/pOSPage", "OAK"),
        shell("/operationsPage", "OAK"),
        shell("/savedOrdersPage", "OAK"),
        shell("/managePage", "OAK"),
        shell("/productPage", "OAK"),
        shell("/categoriesPage", "OAK"),
        shell("/customersPage", "OAK"),
        shell("/suppliersPage", "OA"),
        shell("/stockPage", "OA"),
        shell("/productionPage", "OA", "feature_production_enabled"),
        shell("/purchasePage", "OA"),
        shell("/financePage", "OA"),
        shell("/financeAccountsPage", "OA"),
        shell("/branchPricesPage", "OA"),
        shell("/branchesPage", "OA"),
        shell("/staffPage", "OA"),
        shell("/transactionsPage", "OAK"),
        shell("/reportPage", "OAK"),
        shell("/settingsPage", "OAK"),
        shell("/settingsLoyaltyPage", "OA", "", false),
        shell("/settingsReceiptPage", "OA"),
        shell("/settingsPaymentMethodsPage", "OA"),
        shell("/settingsUnitsPage", "OA"),
        shell("/settingsPrinterPage", "OAK"),
        shell("/settingsLanguagePage", "OA"),
        shell("/settingsNotificationsPage", "OAK"),
        shell("/settingsUpdatesPage", "OAK"),
        shell("/settingsThemePage", "OAK"),
        shell("/settingsRestaurantPage", "OA"),
        shell("/settingsTablesPage", "OA"),
        shell("/settingsSelfOrderPage", "OA"),
        shell("/settingsJobsPage", "OA"),
        shell("/settingsAttachmentsPage", "OA"),
        shell("/syncStatusPage", "OAK"),
        shell("/accountPage", "OAK"),
        shell("/accountBusinessProfilePage", "O"),
        shell("/accountProfilePage", "OAK"),
        shell("/accountPasswordPage", "OAK"),
        shell("/accountBackupPage", "O"),
        shell("/accountMigrationPage", "O"),
        shell("/accountHelpPage", "OAK"),
        shell("/jobsPage", "OAK", "feature_job_status_enabled"),
        shell("/diningTablesPage", "OAK", "feature_tables_enabled"),
        shell("/selfOrderInboxPage", "OAK", "feature_self_order_enabled"),
    };
    return routes;
}

// The name is the path without its slash and with a capital first letter: "/homePage" gives
// "HomePage". The two paths refused here are those the table enters with hasName false; keep both
// places in step.
std::optional<QString> AppRoutes::nameOf(const QString &path)
{
    if (path == QLatin1String("/") || path == QLatin1String("/settingsLoyaltyPage")
        || !path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString bare = path.mid(1);
    return bare.left(1).toUpper() + bare.mid(1);
}

// The match is exact and case-sensitive, so a path with anything appended is unknown and gives
// null. "/settingsLoyaltyPage" is found by its path only.
const AppRoute *AppRoutes::find(const QString &pathOrName)
{
    for (const AppRoute &route : all()) {
        if (route.path == pathOrName || (route.hasName && nameOf(route.path) == pathOrName))
            return &route;
    }
    return nullptr;
}

bool roleAllows(StaffRole role, const QString &pathOrName)
{
    if (role == StaffRole::Owner)
        return true;
    const AppRoute *route = AppRoutes::find(pathOrName);
    // An unknown location passes for an admin, as it does for an owner, and so can stay; the last
    // line refuses it to the remaining roles.
    if (role == StaffRole::Admin)
        return !route || route->admin;
    return route && route->kasir;
}

std::optional<QString> redirectFor(const RedirectSnapshot &state, const QString &location)
{
    // Answers nothing when the location is already the target; otherwise a redirect followed until
    // it stays would never end.
    const auto goTo = [&location](const char *target) -> std::optional<QString> {
        const QString path = QString::fromLatin1(target);
        return location == path ? std::nullopt : std::optional<QString>(path);
    };
    if (!state.restored)
        return goTo(AppRoutes::Splash);
    if (!state.hasLanguage)
        return goTo(AppRoutes::IntroLanguage);
    if (state.onboardingDue)
        return goTo(AppRoutes::Onboarding);
    if (!state.signedIn)
        return goTo(AppRoutes::Login);
    // Past the four gates their screens have no more use. Home is returned without goTo, so it
    // must itself pass the tests below for the redirect to settle.
    if (location == QLatin1String(AppRoutes::Splash)
        || location == QLatin1String(AppRoutes::IntroLanguage)
        || location == QLatin1String(AppRoutes::Onboarding)
        || location == QLatin1String(AppRoutes::Login)) {
        return QString::fromLatin1(AppRoutes::Home);
    }
    if (!roleAllows(state.role, location))
        return QString::fromLatin1(AppRoutes::Home);
    // An owner passes roleAllows for every path, so the mode is tested here.
    if (location == QLatin1String(AppRoutes::AccountMigration)
        && (state.role != StaffRole::Owner || state.mode != AppMode::Pro)) {
        return QString::fromLatin1(AppRoutes::Account);
    }
    // Switches bind owners too: "/jobsPage" leads home unless "feature_job_status_enabled" is in
    // the set. An unknown location has no route and falls through.
    if (const AppRoute *route = AppRoutes::find(location);
        route && !route->featureKey.isEmpty()
        && !state.enabledFeatures.contains(route->featureKey)) {
        return QString::fromLatin1(AppRoutes::Home);
    }
    return std::nullopt;
}

/*
 * Holds the fixed route table and the two decisions drawn from it: whether a role may open a
 * location, and where a navigation is sent instead. redirectFor() checks start-up and sign-in
 * state first, then the role, then the application mode, then the module switch, and the first
 * check that fails decides. Lookups return pointers into the table, which is built once on first
 * use and handed out as const.
 */
#include "ui/core/navigation/router/app_routes.h"

#include <QUrlQuery>

namespace {

// The role flags keep their default of true, so an entry route is open to each role.
AppRoute entry(const char *path, bool hasName = true)
{
    AppRoute route;
    route.path = QString::fromLatin1(path);
    route.inShell = false;
    route.hasName = hasName;
    return route;
}

// Who may open a shell route.
struct RouteRoles
{
    bool owner;
    bool admin;
    bool kasir;
};

constexpr RouteRoles everyone{true, true, true};
constexpr RouteRoles managers{true, true, false};
constexpr RouteRoles ownerOnly{true, false, false};

// An empty feature leaves the route without a module switch, and inShell keeps its default of
// true.
AppRoute shell(const char *path, RouteRoles roles, const char *feature = "", bool hasName = true)
{
    AppRoute route;
    route.path = QString::fromLatin1(path);
    route.owner = roles.owner;
    route.admin = roles.admin;
    route.kasir = roles.kasir;
    route.featureKey = QString::fromLatin1(feature);
    route.hasName = hasName;
    return route;
}

} // namespace

const QList<AppRoute> &AppRoutes::all()
{
    static const QList<AppRoute> routes{
        entry("/", false),
        entry("/introLanguage"),
        entry("/onboardingPage"),
        entry("/loginPage"),
        shell("/homePage", everyone),
        shell("/pOSPage", everyone),
        shell("/operationsPage", everyone),
        shell("/savedOrdersPage", everyone),
        shell("/orderCompletedPage", everyone),
        shell("/paymentPage", everyone, "", false),
        shell("/managePage", everyone),
        shell("/productPage", everyone),
        shell("/categoriesPage", everyone),
        shell("/customersPage", everyone),
        shell("/suppliersPage", managers),
        shell("/stockPage", managers),
        shell("/productionPage", managers, "feature_production_enabled"),
        shell("/purchasePage", managers),
        shell("/financePage", managers),
        shell("/financeAccountsPage", managers),
        shell("/branchPricesPage", managers),
        shell("/branchesPage", managers),
        shell("/staffPage", managers),
        shell("/transactionsPage", everyone),
        shell("/reportPage", everyone),
        shell("/settingsPage", everyone),
        shell("/settingsLoyaltyPage", managers, "", false),
        shell("/settingsReceiptPage", managers),
        shell("/settingsPaymentMethodsPage", managers),
        shell("/settingsUnitsPage", managers),
        shell("/settingsPrinterPage", everyone),
        shell("/settingsLanguagePage", managers),
        shell("/settingsNotificationsPage", everyone),
        shell("/settingsUpdatesPage", everyone),
        shell("/settingsThemePage", everyone),
        shell("/settingsRestaurantPage", managers),
        shell("/settingsTablesPage", managers),
        shell("/settingsSelfOrderPage", managers),
        shell("/settingsJobsPage", managers),
        shell("/settingsAttachmentsPage", managers),
        shell("/syncStatusPage", everyone),
        shell("/accountPage", everyone),
        shell("/accountBusinessProfilePage", ownerOnly),
        shell("/accountProfilePage", everyone),
        shell("/accountPasswordPage", everyone),
        shell("/accountBackupPage", ownerOnly),
        shell("/accountMigrationPage", ownerOnly),
        shell("/accountHelpPage", everyone),
        shell("/jobsPage", everyone, "feature_job_status_enabled"),
        shell("/diningTablesPage", everyone, "feature_tables_enabled"),
        shell("/selfOrderInboxPage", everyone, "feature_self_order_enabled"),
    };
    return routes;
}

// Works on the text alone and does not look at hasName: "/paymentPage" gives "PaymentPage" here,
// while find() checks the flag first and so does not match that name.
std::optional<QString> AppRoutes::nameOf(const QString &path)
{
    if (path == QLatin1String("/") || path == QLatin1String("/settingsLoyaltyPage")
        || !path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString bare = path.mid(1);
    return bare.left(1).toUpper() + bare.mid(1);
}

// Accepts a path or a name, case-sensitively: "/stockPage", "StockPage" and "/stockPage?id=7"
// reach the same route. Returns null when nothing matches. A route whose nameOf() is empty can
// match by path only, as an empty optional equals no string.
const AppRoute *AppRoutes::find(const QString &pathOrName)
{
    // A location may carry its page's arguments after "?".
    const QString bare = pathOrName.section(QLatin1Char('?'), 0, 0);
    for (const AppRoute &route : all()) {
        if (route.path == bare || (route.hasName && nameOf(route.path) == bare))
            return &route;
    }
    return nullptr;
}

// For the id "7" this gives "/orderCompletedPage?id=7". The encoding turns a space into "%20", and
// find() cuts the query off again at the "?".
QString AppRoutes::orderCompletedLocation(const QString &orderId)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), orderId);
    return QString::fromLatin1(OrderCompleted) + QLatin1Char('?')
           + query.toString(QUrl::FullyEncoded);
}

// The roles differ on a location that matches no route: Owner and Admin are let through, so the
// not-found page can show, while any other role is refused and redirectFor() sends it to Home.
bool roleAllows(StaffRole role, const QString &pathOrName)
{
    if (role == StaffRole::Owner)
        return true;
    const AppRoute *route = AppRoutes::find(pathOrName);
    if (role == StaffRole::Admin)
        return !route || route->admin;
    return route && route->kasir;
}

std::optional<QString> redirectFor(const RedirectSnapshot &state, const QString &location)
{
    // Gives none when the location already is the target, otherwise the redirect would point at
    // itself without end. The whole text is compared, so "/loginPage?x=1" is still sent to
    // "/loginPage".
    const auto goTo = [&location](const char *target) -> std::optional<QString> {
        const QString path = QString::fromLatin1(target);
        return location == path ? std::nullopt : std::optional<QString>(path);
    };
    // These four checks depend on their order: a user who is signed out and has no language chosen
    // goes to the language page first and reaches the login only after that.
    if (!state.restored)
        return goTo(AppRoutes::Splash);
    if (!state.hasLanguage)
        return goTo(AppRoutes::IntroLanguage);
    if (state.onboardingDue)
        return goTo(AppRoutes::Onboarding);
    if (!state.signedIn)
        return goTo(AppRoutes::Login);
    // From here on the user is signed in, so the entry pages have nothing left to do and lead to
    // Home.
    if (location == QLatin1String(AppRoutes::Splash)
        || location == QLatin1String(AppRoutes::IntroLanguage)
        || location == QLatin1String(AppRoutes::Onboarding)
        || location == QLatin1String(AppRoutes::Login)) {
        return QString::fromLatin1(AppRoutes::Home);
    }
    // Home is open to each role and has no module switch, so a redirect there passes these checks
    // and ends.
    if (!roleAllows(state.role, location))
        return QString::fromLatin1(AppRoutes::Home);
    // The table already limits this route to the owner; what this adds is the mode, so an owner
    // outside Pro lands on the account page.
    if (location == QLatin1String(AppRoutes::AccountMigration)
        && (state.role != StaffRole::Owner || state.mode != AppMode::Pro)) {
        return QString::fromLatin1(AppRoutes::Account);
    }
    // With "feature_tables_enabled" not in the list, "/diningTablesPage" leads to Home. Routes
    // with an empty key skip the check.
    if (const AppRoute *route = AppRoutes::find(location);
        route && !route->featureKey.isEmpty()
        && !state.enabledFeatures.contains(route->featureKey)) {
        return QString::fromLatin1(AppRoutes::Home);
    }
    return std::nullopt;
}

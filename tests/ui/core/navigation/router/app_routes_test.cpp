/*
 * Pins down the route table, the role rules and the redirect decision for a navigation request. A
 * snapshot of app state and a location go into redirectFor, which answers with a new location or
 * with nullopt to stay. The gates are checked in a fixed order: restored state, language,
 * onboarding, sign-in, then what the role, the mode and the feature switches permit. Most redirect
 * cases therefore fail one gate while earlier ones are already passed.
 */
#include "ui/core/navigation/router/app_routes.h"

#include <gtest/gtest.h>

namespace {

// Builds a snapshot that is past every start-up gate, so only role, mode and features decide the
// outcome. The defaults are Lite with no feature switched on, which is why a bare signedIn(role)
// is turned away from the dining tables page.
RedirectSnapshot signedIn(StaffRole role, AppMode mode = AppMode::Lite,
                          QList<QString> features = {})
{
    RedirectSnapshot s;
    s.restored = true;
    s.hasLanguage = true;
    s.signedIn = true;
    s.role = role;
    s.mode = mode;
    s.enabledFeatures = std::move(features);
    return s;
}

} // namespace

TEST(AppRoutesTest, RouteNames)
{
    EXPECT_EQ(AppRoutes::nameOf(QStringLiteral("/pOSPage")), QStringLiteral("POSPage"));
    EXPECT_EQ(AppRoutes::nameOf(QStringLiteral("/introLanguage")), QStringLiteral("IntroLanguage"));
    EXPECT_EQ(AppRoutes::nameOf(QStringLiteral("/")), std::nullopt);
    // This path has no route name, yet the role test below still gets a definite answer for it
    // from roleAllows.
    EXPECT_EQ(AppRoutes::nameOf(QStringLiteral("/settingsLoyaltyPage")), std::nullopt);
    EXPECT_EQ(AppRoutes::find(QStringLiteral("POSPage"))->path, QStringLiteral("/pOSPage"));
    // A location's arguments after "?" do not change its route.
    EXPECT_EQ(AppRoutes::find(QStringLiteral("/orderCompletedPage?id=o-1"))->path,
              QStringLiteral("/orderCompletedPage"));
    // The menu's routes and the payment page, which is only pushed.
    EXPECT_EQ(AppRoutes::all().size(), 51);
}

TEST(AppRoutesTest, RoleAllowsByPathOrName)
{
    // A path and a route name must give the same verdict, so the stock page is asked for in both
    // forms.
    EXPECT_TRUE(roleAllows(StaffRole::Kasir, QStringLiteral("/pOSPage")));
    EXPECT_TRUE(roleAllows(StaffRole::Kasir, QStringLiteral("SettingsPrinterPage")));
    EXPECT_FALSE(roleAllows(StaffRole::Kasir, QStringLiteral("/stockPage")));
    EXPECT_FALSE(roleAllows(StaffRole::Kasir, QStringLiteral("StockPage")));
    EXPECT_FALSE(roleAllows(StaffRole::Kasir, QStringLiteral("/settingsLoyaltyPage")));
    EXPECT_FALSE(roleAllows(StaffRole::Admin, QStringLiteral("AccountBackupPage")));
    EXPECT_FALSE(roleAllows(StaffRole::Admin, QStringLiteral("/accountBusinessProfilePage")));
    EXPECT_TRUE(roleAllows(StaffRole::Admin, QStringLiteral("/settingsLoyaltyPage")));
    EXPECT_TRUE(roleAllows(StaffRole::Owner, QStringLiteral("/accountMigrationPage")));
}

TEST(AppRoutesTest, RedirectRulesInOrder)
{
    // Each state copies the one before and clears one more gate, so the first gate still closed
    // decides. The onboarding state is also signed out, which proves onboarding comes before
    // login.
    RedirectSnapshot notRestored;
    RedirectSnapshot noLanguage;
    noLanguage.restored = true;
    RedirectSnapshot onboarding = noLanguage;
    onboarding.hasLanguage = true;
    onboarding.onboardingDue = true;
    RedirectSnapshot signedOut = onboarding;
    signedOut.onboardingDue = false;
    const auto tables = QList<QString>{QStringLiteral("feature_tables_enabled")};

    // Role is checked before mode: a Pro admin asking for migration goes to /homePage, while a
    // Lite owner passes the role check, fails on mode and lands on /accountPage. The table
    // settings stay reachable with the tables feature off.
    const struct
    {
        const char *name;
        RedirectSnapshot state;
        const char *location;
        const char *target; // nullptr: stay
    } cases[] = {
        {"deep link before restore", notRestored, "/stockPage", "/"},
        {"splash before restore stays", notRestored, "/", nullptr},
        {"no language", noLanguage, "/homePage", "/introLanguage"},
        {"onboarding due", onboarding, "/loginPage", "/onboardingPage"},
        {"signed out", signedOut, "/reportPage", "/loginPage"},
        {"signed out on login stays", signedOut, "/loginPage", nullptr},
        {"signed in on login", signedIn(StaffRole::Kasir), "/loginPage", "/homePage"},
        {"signed in on splash", signedIn(StaffRole::Owner), "/", "/homePage"},
        {"kasir on stock", signedIn(StaffRole::Kasir), "/stockPage", "/homePage"},
        {"kasir on loyalty settings", signedIn(StaffRole::Kasir), "/settingsLoyaltyPage",
         "/homePage"},
        {"admin on backup", signedIn(StaffRole::Admin), "/accountBackupPage", "/homePage"},
        {"admin on migration: role first", signedIn(StaffRole::Admin, AppMode::Pro),
         "/accountMigrationPage", "/homePage"},
        {"lite owner on migration", signedIn(StaffRole::Owner), "/accountMigrationPage",
         "/accountPage"},
        {"pro owner on migration", signedIn(StaffRole::Owner, AppMode::Pro),
         "/accountMigrationPage", nullptr},
        {"tables off", signedIn(StaffRole::Owner), "/diningTablesPage", "/homePage"},
        {"tables on", signedIn(StaffRole::Kasir, AppMode::Lite, tables), "/diningTablesPage",
         nullptr},
        {"table settings with switch off", signedIn(StaffRole::Owner), "/settingsTablesPage",
         nullptr},
        {"production off for admin", signedIn(StaffRole::Admin), "/productionPage", "/homePage"},
        {"home for kasir", signedIn(StaffRole::Kasir), "/homePage", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = redirectFor(c.state, QString::fromLatin1(c.location));
        // A null target has to be compared with nullopt, because staying is the absence of a
        // location and not an empty string.
        if (c.target)
            EXPECT_EQ(target, QString::fromLatin1(c.target));
        else
            EXPECT_EQ(target, std::nullopt);
    }
}

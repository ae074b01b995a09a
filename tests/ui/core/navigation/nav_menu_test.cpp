/*
 * Checks which menu entries a role and the module switches leave visible, and how a location maps
 * to the primary destinations. The first tests call the plain functions, passing the switches as a
 * predicate; the last one reads the same lists through providers after signing in and changing the
 * switches. Groups and items are reduced to their texts and compared as whole lists, so the order
 * of the menu is part of what is checked. The feature keys and route names are also compared with
 * the router's own table, because both sides hold them.
 */
#include "ui/core/navigation/nav_menu.h"

#include "ui/core/navigation/router/app_routes.h"
#include "ui/core/navigation/nav_providers.h"
#include "support/signed_in_fixture.h"

#include <gtest/gtest.h>

namespace {

// A group without a title still contributes an empty string, so positions here match the indexes
// into groups.
QStringList titles(const QList<NavGroup> &groups)
{
    QStringList out;
    for (const NavGroup &group : groups)
        out << group.title;
    return out;
}

QStringList labels(const NavGroup &group)
{
    QStringList out;
    for (const NavItem &item : group.items)
        out << item.label;
    return out;
}

QStringList labels(const QList<PrimaryNavItem> &items)
{
    QStringList out;
    for (const PrimaryNavItem &item : items)
        out << item.label;
    return out;
}

int itemCount(const QList<NavGroup> &groups)
{
    int count = 0;
    for (const NavGroup &group : groups)
        count += int(group.items.size());
    return count;
}

// Answers that each module is on, which leaves the role as the only thing that can hide a page.
bool allOn(const QString &)
{
    return true;
}

} // namespace

TEST(NavMenuTest, KasirSeesItsPagesAndNoPurchaseGroup)
{
    // The indexes below count visible groups, not entries of the full menu. The lists add up to 1
    // + 6 + 1 + 1 + 1 = 10 pages, the number the provider test expects for this role with the
    // modules enabled.
    const QList<NavGroup> groups = visibleNavGroups(StaffRole::Kasir, allOn);
    EXPECT_EQ(titles(groups), (QStringList{"", "Penjualan", "Inventori", "Transaksi", "Opsi"}));
    EXPECT_EQ(labels(groups[0]), QStringList{"Beranda"});
    EXPECT_EQ(labels(groups[1]), (QStringList{"Kasir (POS)", "Daftar Meja", "Pesanan Masuk",
                                              "Riwayat Order", "Daftar Pekerjaan", "Pelanggan"}));
    EXPECT_EQ(labels(groups[2]), QStringList{"Produk"});
    EXPECT_EQ(labels(groups[3]), QStringList{"Laporan"});
    EXPECT_EQ(labels(groups[4]), QStringList{"Pengaturan"});
}

TEST(NavMenuTest, ModuleSwitchesDropOnlyTheirPages)
{
    EXPECT_EQ(itemCount(visibleNavGroups(StaffRole::Owner, allOn)), 15);
    EXPECT_EQ(visibleNavGroups(StaffRole::Admin, allOn), visibleNavGroups(StaffRole::Owner, allOn));

    // One key is off, so the owner's 15 pages become 14 and the group at index 2 keeps "Produk"
    // and "Stok".
    const QList<NavGroup> noProduction = visibleNavGroups(
        StaffRole::Owner, [](const QString &key) { return key != "feature_production_enabled"; });
    EXPECT_EQ(itemCount(noProduction), 14);
    EXPECT_EQ(labels(noProduction[2]), (QStringList{"Produk", "Stok"}));

    // The reverse predicate leaves only production on. Of the six sales pages listed in the kasir
    // test, the tables, incoming orders and jobs pages go; the other three depend on no switch.
    const QList<NavGroup> noSalesModules = visibleNavGroups(
        StaffRole::Owner, [](const QString &key) { return key == "feature_production_enabled"; });
    EXPECT_EQ(labels(noSalesModules[1]),
              (QStringList{"Kasir (POS)", "Riwayat Order", "Pelanggan"}));
}

TEST(NavMenuTest, PrimaryDestinationsFollowTheRoleByPath)
{
    // The order matters: mid(0, 7) cuts off just the last label, "Akun". That shorter list is
    // expected for a kasir, and on mobile for the owner as well.
    const QStringList all{"Beranda", "Kasir",   "Operasional", "Riwayat",
                          "Kelola",  "Laporan", "Pengaturan",  "Akun"};
    EXPECT_EQ(labels(visiblePrimaryNavItems(StaffRole::Owner)), all);
    EXPECT_EQ(labels(visiblePrimaryNavItems(StaffRole::Admin)), all);
    // The role rule lets a kasir open "/accountPage"; the primary list still leaves it out.
    ASSERT_TRUE(roleAllows(StaffRole::Kasir, QStringLiteral("/accountPage")));
    EXPECT_EQ(labels(visiblePrimaryNavItems(StaffRole::Kasir)), all.mid(0, 7));
    EXPECT_EQ(labels(visibleMobileNavItems(StaffRole::Kasir)), all.mid(0, 7));
    EXPECT_EQ(labels(visibleMobileNavItems(StaffRole::Owner)), all.mid(0, 7));
}

TEST(NavMenuTest, LocationQuestions)
{
    // Both functions compare the bare path. "/customersPage" is primary with the parent
    // "/managePage", but a query or a trailing slash makes it unknown to both. A caller holding a
    // full location has to strip the query first.
    const struct
    {
        const char *location;
        bool primary;
        // Empty means that no parent route is returned. "/jobsPage" is a primary location without
        // a parent, so the two answers are independent.
        const char *parent;
    } cases[] = {
        {"/pOSPage", false, ""},
        {"/homePage", true, ""},
        {"/jobsPage", true, ""},
        {"/savedOrdersPage", true, ""},
        {"/customersPage", true, "/managePage"},
        {"/settingsPrinterPage", true, "/settingsPage"},
        {"/settingsThemePage", true, "/settingsPage"},
        {"/managePage", true, ""},
        {"/accountPage", false, ""},
        {"/accountProfilePage", false, ""},
        {"/syncStatusPage", false, ""},
        {"/customersPage?tab=1", false, ""},
        {"/customersPage/", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        const QString location = QString::fromLatin1(c.location);
        EXPECT_EQ(isMobilePrimaryLocation(location), c.primary);
        EXPECT_EQ(mobileParentRouteForLocation(location).value_or(QString()),
                  QString::fromLatin1(c.parent));
    }
}

TEST(NavMenuTest, MatchesWholeTextsOnly)
{
    // Index 4 is "Kelola" in the primary order, so inserting an item before it breaks this test.
    // Binding a reference to the element relies on the list outliving this statement.
    const PrimaryNavItem &manage = primaryNavItems()[4];
    EXPECT_TRUE(manage.matches(QStringLiteral("/managePage")));
    EXPECT_TRUE(manage.matches(QStringLiteral("/staffPage")));
    EXPECT_FALSE(manage.matches(QStringLiteral("/managePageX")));
    EXPECT_FALSE(manage.matches(QStringLiteral("/managePage?x=1")));
    // A shorter text must fail just as the longer "/managePageX" does, which rules out prefix
    // matching in either direction.
    EXPECT_FALSE(manage.matches(QStringLiteral("/manage")));
}

TEST(NavMenuTest, FeatureRouteKeysAgreeWithTheRouter)
{
    const QMap<QString, QString> &keys = kFeatureRouteKeys();
    EXPECT_EQ(keys.size(), 4);
    EXPECT_FALSE(keys.contains(QStringLiteral("/pOSPage")));
    EXPECT_EQ(keys.value(QStringLiteral("/productionPage")),
              QStringLiteral("feature_production_enabled"));
    // value() gives an empty string for a path that is not in the map, so this loop also requires
    // routes without a switch to have an empty featureKey. A key added to a route must therefore
    // be added to the map too.
    for (const AppRoute &route : AppRoutes::all()) {
        SCOPED_TRACE(route.path.toStdString());
        EXPECT_EQ(keys.value(route.path), route.featureKey);
    }
    // Every route name of the menu is the router's name of its path.
    for (const NavGroup &group : navMenuGroups()) {
        for (const NavItem &item : group.items)
            EXPECT_EQ(AppRoutes::nameOf(item.path), item.routeName);
    }
}

class NavProvidersTest : public SignedInFixture
{
};

TEST_F(NavProvidersTest, FollowRoleAndSwitches)
{
    // The modules start switched off here, so the kasir has 7 pages; enabling them adds the three
    // switched sales pages and gives 10.
    signIn(kShellRoles.kasir);
    EXPECT_EQ(itemCount(container.read(visibleNavGroupsProvider)), 7);
    enableAll();
    EXPECT_EQ(itemCount(container.read(visibleNavGroupsProvider)), 10);
    EXPECT_EQ(container.read(visiblePrimaryNavItemsProvider).size(), 7);
    signIn(kShellRoles.owner);
    // The switches stay on across the change of user, so the owner gets the full 15 at once.
    EXPECT_EQ(itemCount(container.read(visibleNavGroupsProvider)), 15);
    EXPECT_EQ(container.read(visiblePrimaryNavItemsProvider).size(), 8);
    EXPECT_EQ(container.read(visibleMobileNavItemsProvider).size(), 7);
}

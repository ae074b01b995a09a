/*
 * Checks how the tablet layout maps a location to a workspace and fills that workspace's sidebar.
 * Role, mode, feature switches and counters go in together as SidebarInputs, and the resulting
 * sections are flattened to label lists so that order and grouping are compared in one step. The
 * cashier's own menu and its subtitles are checked at the end, the menu through a fixture that
 * supplies the container.
 */
#include "ui/core/navigation/tablet_workspace.h"

#include "ui/core/navigation/cashier_workspace_menu.h"
#include "ui/core/widgets/bd_menu_view.h"
#include "support/signed_in_fixture.h"

#include <gtest/gtest.h>

namespace {

// Flattens sections in display order, marking a heading with '#' to tell it from an entry of the
// same name: "#Pembelian" is a heading, "Pembelian" an entry. A section without a label adds only
// its entries, which is how "Ringkasan" comes first with no heading.
QStringList labelsOf(const QList<SidebarSection> &sections)
{
    QStringList out;
    for (const SidebarSection &section : sections) {
        if (!section.label.isEmpty())
            out << QLatin1Char('#') + section.label;
        for (const SidebarEntry &entry : section.entries)
            out << entry.label;
    }
    return out;
}

SidebarInputs inputs(StaffRole role, AppMode mode, bool modules)
{
    SidebarInputs in;
    in.role = role;
    in.mode = mode;
    // Gives the same answer for whatever feature key is asked, so a test turns all modules on or
    // off at once.
    in.featureEnabled = [modules](const QString &) { return modules; };
    in.loyaltyManager = role != StaffRole::Kasir;
    return in;
}

} // namespace

TEST(TabletWorkspaceTest, LocationsAndWidths)
{
    // A nullopt workspace means the page has no context sidebar group. Matching is exact:
    // "/customersPage" belongs to Manage, but the same path with a trailing slash belongs to
    // nothing.
    const struct
    {
        const char *location;
        std::optional<TabletWorkspace> workspace;
    } cases[] = {
        {"/homePage", std::nullopt},
        {"/pOSPage", std::nullopt},
        {"/transactionsPage", std::nullopt},
        {"/reportPage", std::nullopt},
        {"/syncStatusPage", std::nullopt},
        {"/customersPage/", std::nullopt},
        {"/customersPage", TabletWorkspace::Manage},
        {"/savedOrdersPage", TabletWorkspace::Operations},
        {"/settingsAttachmentsPage", TabletWorkspace::Settings},
        {"/accountHelpPage", TabletWorkspace::Account},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tabletWorkspaceForLocation(QString::fromLatin1(c.location)), c.workspace)
            << c.location;
    // Only the width differs between these two sizes, so it alone accounts for the step from 232
    // down to 208.
    EXPECT_EQ(tabletContextSidebarWidth(QSize(1100, 800)), 232);
    EXPECT_EQ(tabletContextSidebarWidth(QSize(900, 800)), 208);
}

TEST(TabletWorkspaceTest, SidebarsFollowRoleModeAndSwitches)
{
    SidebarInputs ops = inputs(StaffRole::Owner, AppMode::Lite, false);
    // The fourth counter is the one that surfaces as the badge on "Order Pending".
    ops.counters = {0, 0, 0, 3};
    const QList<SidebarSection> operations =
        tabletSidebarSections(TabletWorkspace::Operations, ops);
    EXPECT_EQ(labelsOf(operations), (QStringList{"Ringkasan", "Order Pending"}));
    EXPECT_EQ(operations[0].entries[1].badge, 3);

    EXPECT_EQ(labelsOf(tabletSidebarSections(TabletWorkspace::Manage,
                                             inputs(StaffRole::Owner, AppMode::Lite, true))),
              (QStringList{"Ringkasan", "#Kelola usaha", "Pelanggan", "Produk", "Kategori", "Stok",
                           "Produksi", "#Pembelian", "Pembelian", "Supplier", "#Keuangan",
                           "Transaksi", "Akun Kas & Bank"}));
    // With the modules off, the Pro entries must still appear, so they depend on mode and not on
    // the switches.
    const QStringList proManage = labelsOf(tabletSidebarSections(
        TabletWorkspace::Manage, inputs(StaffRole::Admin, AppMode::Pro, false)));
    EXPECT_TRUE(proManage.contains("Harga Cabang"));
    EXPECT_EQ(proManage.mid(proManage.size() - 3),
              (QStringList{"#Administrasi Pro", "Cabang", "Staf"}));

    // Pro mode and every module on do not widen a cashier's list: role cuts it down to three
    // entries under one heading.
    EXPECT_EQ(labelsOf(tabletSidebarSections(TabletWorkspace::Manage,
                                             inputs(StaffRole::Kasir, AppMode::Pro, true))),
              (QStringList{"Ringkasan", "#Kelola usaha", "Pelanggan", "Produk", "Kategori"}));
    EXPECT_EQ(
        labelsOf(tabletSidebarSections(TabletWorkspace::Settings,
                                       inputs(StaffRole::Kasir, AppMode::Lite, true))),
        (QStringList{"Ringkasan", "#Umum", "Printer", "Notifikasi", "Pembaruan", "Tampilan"}));
    const QStringList ownerSettings = labelsOf(tabletSidebarSections(
        TabletWorkspace::Settings, inputs(StaffRole::Owner, AppMode::Lite, false)));
    EXPECT_EQ(ownerSettings.mid(0, 3), (QStringList{"Ringkasan", "#Umum", "Loyalty"}));
    // The total counts headings and "Ringkasan" as well as the settings entries, so adding a
    // section with one entry raises it by two.
    EXPECT_EQ(ownerSettings.size(), 18);

    // Migration needs both an owner and Pro mode, backup needs only an owner, and help is left for
    // everyone. The business profile follows the owner role in either mode.
    const struct
    {
        StaffRole role;
        AppMode mode;
        QStringList data;
        bool businessProfile;
    } accounts[] = {
        {StaffRole::Owner, AppMode::Pro, {"Backup Data", "Migrasi Cloud", "Bantuan"}, true},
        {StaffRole::Owner, AppMode::Lite, {"Backup Data", "Bantuan"}, true},
        {StaffRole::Admin, AppMode::Pro, {"Bantuan"}, false},
        {StaffRole::Kasir, AppMode::Pro, {"Bantuan"}, false},
    };
    for (const auto &c : accounts) {
        const QList<SidebarSection> account =
            tabletSidebarSections(TabletWorkspace::Account, inputs(c.role, c.mode, true));
        SCOPED_TRACE(int(c.role));
        // Sections are picked by position, so the order of the account sections matters here:
        // index 2 is data and support, index 1 holds the profile entries.
        EXPECT_EQ(labelsOf({account[2]}), QStringList{"#Data & dukungan"} + c.data);
        EXPECT_EQ(labelsOf({account[1]}).contains("Profil Bisnis"), c.businessProfile);
    }
}

TEST(TabletWorkspaceTest, CashierSubtitles)
{
    EXPECT_EQ(cashierMenuSubtitle(QStringLiteral("/settingsThemePage")),
              QStringLiteral("Tema tampilan aplikasi"));
    EXPECT_EQ(cashierMenuSubtitle(QStringLiteral("/customersPage")),
              QStringLiteral("Data pelanggan dan loyalitas"));
    // A page outside the cashier's menu yields an empty subtitle. Qt treats a null and an empty
    // QString as equal, so either passes.
    EXPECT_EQ(cashierMenuSubtitle(QStringLiteral("/stockPage")), QString());
}

// Adds nothing to the base fixture and exists to give these tests their own suite name.
class CashierWorkspaceMenuTest : public SignedInFixture
{
};

TEST_F(CashierWorkspaceMenuTest, ListsTheCashierEntries)
{
    CashierWorkspaceMenu settings(container, true);
    const QList<BdMenuSection> sections = settings.menu()->shownSections();
    // Fatal checks on the sizes come before the indexing, which would otherwise read past the end
    // of a shorter list.
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0].title, QStringLiteral("Umum"));
    ASSERT_EQ(sections[0].entries.size(), 4);
    EXPECT_EQ(sections[0].entries[0].subtitle, QStringLiteral("Printer thermal Bluetooth"));
}

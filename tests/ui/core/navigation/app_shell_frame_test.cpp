/*
 * Checks the frame that appShellFrame computes from plain values: the device kind, whether the
 * page was pushed, its location, its texts and back route, and the language. Two helpers fix the
 * arguments a test does not vary, so each table row builds its frame while the table is
 * initialised and the loop below only compares. The calls share no state, so rows can be added or
 * reordered freely. The drawer width is a separate calculation with its own test.
 */
#include "ui/core/navigation/app_shell_frame.h"

#include <gtest/gtest.h>

namespace {

// The first argument false selects the phone layout. Leaving backRoute empty makes the frame
// derive the target from the location alone; a route given here takes precedence, as "/jobsPage"
// shows by having no target until "/productPage" is passed.
AppShellFrame phone(const char *location, bool pushed = false,
                    std::optional<QString> backRoute = std::nullopt)
{
    return appShellFrame(false, pushed, QString::fromLatin1(location),
                         {QStringLiteral("Halaman"), std::nullopt, backRoute},
                         QStringLiteral("id"));
}

// Each tablet case carries the back route "/productPage", so the check for no leading button
// proves that a given route is ignored, not merely that none was there.
AppShellFrame tablet(const char *location, const char *title = "Halaman",
                     const char *language = "id")
{
    return appShellFrame(true, false, QString::fromLatin1(location),
                         {QString::fromUtf8(title), std::nullopt, QStringLiteral("/productPage")},
                         QString::fromLatin1(language));
}

} // namespace

TEST(AppShellFrameTest, PhoneBackTargetsAndBar)
{
    // "/customersPage" goes back to "/managePage" and keeps the bar, while "/syncStatusPage"
    // belongs to no hub, so it falls back to "/homePage" and loses the bar. A pushed page gets Pop
    // and no target, because it returns to whatever lies under it.
    const struct
    {
        const char *name;
        AppShellFrame frame;
        // An empty string stands for no target, matching the value_or in the loop.
        const char *backTarget;
        bool bar;
        ShellLeading leading;
    } cases[] = {
        {"hub child", phone("/customersPage"), "/managePage", true, ShellLeading::BackToTarget},
        {"operations child", phone("/jobsPage"), "", true, ShellLeading::None},
        {"outside the hubs", phone("/syncStatusPage"), "/homePage", false,
         ShellLeading::BackToTarget},
        {"pushed cashier", phone("/pOSPage", true), "", false, ShellLeading::Pop},
        {"home", phone("/homePage"), "", true, ShellLeading::None},
        {"own back route", phone("/jobsPage", false, QStringLiteral("/productPage")),
         "/productPage", true, ShellLeading::BackToTarget},
        {"empty location is home", phone(""), "", true, ShellLeading::None},
        {"slash is home", phone("/"), "", true, ShellLeading::None},
        {"query stripped", phone("/customersPage?tab=2"), "/managePage", true,
         ShellLeading::BackToTarget},
        {"account child", phone("/accountProfilePage"), "/homePage", false,
         ShellLeading::BackToTarget},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.frame.backTarget.value_or(QString()), QString::fromLatin1(c.backTarget));
        EXPECT_EQ(c.frame.phoneBar, c.bar);
        EXPECT_EQ(c.frame.leading, c.leading);
    }
    // The empty location is replaced by "/homePage" in the frame itself, so code that reads the
    // location later sees a real path.
    EXPECT_EQ(phone("").location, QStringLiteral("/homePage"));
    EXPECT_TRUE(phone("/homePage").accountAction);
    EXPECT_TRUE(phone("/settingsPage").accountAction);
    EXPECT_FALSE(phone("/accountPage").accountAction);
}

TEST(AppShellFrameTest, TabletTitleBlockAndBranchMode)
{
    // "/customersPage" with the title "Pelanggan" puts the hub name "Kelola" on the title line and
    // moves the page title to the subtitle. The two Indonesian "/elsewhere" rows differ only in
    // title, which shows that the migration subtitle is chosen by title, not by path. The English
    // rows still pass Indonesian titles: the frame translates them, also inside the general
    // subtitle sentence.
    const struct
    {
        const char *name;
        AppShellFrame frame;
        const char *title;
        const char *subtitle;
        // Concrete is expected for the cashier alone. The pages under a hub, the hub, home and
        // reports rows expect Selectable, and the account, sync status and "/elsewhere" rows
        // expect Hidden.
        TabletBranchSelectorMode mode;
    } cases[] = {
        {"manage child", tablet("/customersPage", "Pelanggan"), "Kelola", "Pelanggan",
         TabletBranchSelectorMode::Selectable},
        {"manage hub", tablet("/managePage", "Kelola"), "Kelola", "Ringkasan",
         TabletBranchSelectorMode::Selectable},
        {"cashier", tablet("/pOSPage", "Kasir"), "Kasir", "Katalog produk dan pesanan",
         TabletBranchSelectorMode::Concrete},
        {"account hub", tablet("/accountPage", "Akun"), "Akun", "Ringkasan",
         TabletBranchSelectorMode::Hidden},
        {"home", tablet("/homePage", "Beranda"), "Beranda", "Ringkasan dan performa usaha",
         TabletBranchSelectorMode::Selectable},
        {"reports", tablet("/reportPage", "Laporan"), "Laporan", "Analisis performa usaha",
         TabletBranchSelectorMode::Selectable},
        {"sync status", tablet("/syncStatusPage", "Status Sinkronisasi"), "Status Sinkronisasi",
         "Antrian dan status sinkronisasi", TabletBranchSelectorMode::Hidden},
        {"migration title", tablet("/elsewhere", "Migrasi ke Cloud (Pro)"),
         "Migrasi ke Cloud (Pro)", "Pindahkan data usaha dengan aman",
         TabletBranchSelectorMode::Hidden},
        {"any other", tablet("/elsewhere", "Pelanggan"), "Pelanggan",
         "Informasi dan pengelolaan Pelanggan", TabletBranchSelectorMode::Hidden},
        {"any other in English", tablet("/elsewhere", "Pelanggan", "en"), "Customers",
         "Information and management: Customers", TabletBranchSelectorMode::Hidden},
        {"workspace in English", tablet("/customersPage", "Pelanggan", "en"), "Manage", "Customers",
         TabletBranchSelectorMode::Selectable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.frame.titleLine, QString::fromUtf8(c.title));
        EXPECT_EQ(c.frame.subtitleLine, QString::fromUtf8(c.subtitle));
        EXPECT_EQ(c.frame.branchMode, c.mode);
        // No back arrow on tablets, even when the page gives a back route.
        EXPECT_EQ(c.frame.leading, ShellLeading::None);
        EXPECT_FALSE(c.frame.phoneBar);
    }
    // A description supplied by the page wins over the derived subtitle: the same location and
    // title without one give "Pelanggan" in the table above.
    const AppShellFrame described = appShellFrame(
        true, false, QStringLiteral("/customersPage"),
        {QStringLiteral("Pelanggan"), QStringLiteral("Daftar pelanggan"), std::nullopt},
        QStringLiteral("id"));
    EXPECT_EQ(described.subtitleLine, QStringLiteral("Daftar pelanggan"));
}

TEST(AppShellFrameTest, DrawerWidth)
{
    // The expected widths fit 82% of the screen with an upper limit of 320: 360 gives 295.2, while
    // 420 would give 344.4 and is cut to 320. Zero stays zero, so there is no minimum width.
    EXPECT_DOUBLE_EQ(sideDrawerWidth(360), 295.2);
    EXPECT_DOUBLE_EQ(sideDrawerWidth(420), 320);
    EXPECT_DOUBLE_EQ(sideDrawerWidth(0), 0);
}

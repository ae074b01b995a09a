/*
 * Tests the home page at three levels: the static text rules of HomePage and HomeDashboard, the
 * body chosen for a role and its branches, and the dashboard built from given figures. The fixture
 * owns one window and takes its container and sign-in helpers from SignedInContainer. A test first
 * prepares the state with signIn(), publish() or answer(), then calls open() and inspects the
 * page. Dashboard items are filled in later, so those tests wait for them before they look at the
 * tiles.
 */
#include "core/navigation/nav_menu.h"
#include "core/pro/app_mode_providers.h"
#include "core/utils/clock.h"
#include "core/utils/date_x.h"
#include "core/widgets/bd_line_chart.h"
#include "features/home/application/dashboard_providers.h"
#include "features/home/presentation/home_page.h"
#include "features/reports/presentation/sales_tab.h"
#include "features/reports/presentation/widgets/report_kpi.h"
#include "features/reports/presentation/widgets/report_widgets.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Every text of the tile is shown whole: a wrapping label has the height of all its lines, any
// other label the width of its text.
bool showsWholeTexts(const QWidget *tile)
{
    for (const QLabel *label : tile->findChildren<QLabel *>()) {
        // Hidden labels are skipped, so a tile that is not on screen passes unchecked; the window
        // must be exposed before this is called.
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        if (label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                              : label->fontMetrics().horizontalAdvance(label->text())
                                    > label->contentsRect().width()) {
            ADD_FAILURE() << label->text().toStdString() << " is cut";
            return false;
        }
    }
    return true;
}

// Looks once, without waiting, and needs the exact text, so "12" is not found inside a longer
// number. Hidden labels count too.
bool shows(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

class HomePageTest : public ::testing::Test, public SignedInContainer
{
protected:
    void SetUp() override { setUp(); }

    // The layout makes the page a child of the window, which deletes it. Call this once per test,
    // since a widget takes only one layout.
    HomePage *open(QSize size = {1280, 800})
    {
        window.resize(size);
        auto *page = new HomePage(container);
        (new QVBoxLayout(&window))->addWidget(page);
        window.show();
        return page;
    }

    // What the dashboard of the current operational branch answers.
    void answer(Home::DashboardData data)
    {
        // The override holds for the branch that is current at this moment, so anything that
        // changes the branch has to come before answer().
        const std::optional<QString> branch = container.read(operationalBranchProvider);
        auto notifier = std::make_shared<FutureNotifier<Home::DashboardData>>(
            AsyncValue<Home::DashboardData>::data(std::move(data)));
        container.overrideWith<std::shared_ptr<FutureNotifier<Home::DashboardData>>>(
            dashboardDataProvider(branch), [notifier](ProviderRef &) { return notifier; });
    }

    // Destroyed before the base classes, so the page goes away while the fixture's base parts
    // still exist.
    QWidget window;
};

} // namespace

TEST(HomePageRulesTest, BusinessNameAndFigures)
{
    EXPECT_EQ(HomePage::resolveHomeBusinessName(std::nullopt, std::nullopt),
              QStringLiteral("Brindo"));
    // Blank names count as missing, the first name wins over the second, and the chosen one is
    // trimmed.
    EXPECT_EQ(HomePage::resolveHomeBusinessName(QStringLiteral("  "), QStringLiteral(" ")),
              QStringLiteral("Brindo"));
    EXPECT_EQ(HomePage::resolveHomeBusinessName(QStringLiteral(" "), QStringLiteral(" Toko ")),
              QStringLiteral("Toko"));
    EXPECT_EQ(HomePage::resolveHomeBusinessName(QStringLiteral("Kedai"), QStringLiteral("Toko")),
              QStringLiteral("Kedai"));
    // Shares are rounded, not cut off: 2 of 3 is 66.7 and gives 67%. A total of 0 gives 0% instead
    // of a division by zero.
    EXPECT_EQ(HomeDashboard::shareText(1, 3), QStringLiteral("33%"));
    EXPECT_EQ(HomeDashboard::shareText(2, 3), QStringLiteral("67%"));
    EXPECT_EQ(HomeDashboard::shareText(5, 0), QStringLiteral("0%"));
    EXPECT_EQ(HomeDashboard::stockBadgeText(0), QStringLiteral("Habis"));
    EXPECT_EQ(HomeDashboard::stockBadgeText(-2), QStringLiteral("Habis"));
    EXPECT_EQ(HomeDashboard::stockBadgeText(3), QStringLiteral("3 sisa"));
}

TEST(HomePageRulesTest, TrendLabelsEndWithToday)
{
    const QDate today(2025, 3, 12); // a Wednesday
    QList<Home::DailyPoint> week;
    // Oldest day first, from Thursday 6 March to Wednesday 12 March, so the last label belongs to
    // today.
    for (int i = 6; i >= 0; --i)
        week << Home::DailyPoint{QDateTime(today.addDays(-i), QTime()), 0};
    EXPECT_EQ(HomeDashboard::trendLabels(week).last(), QStringLiteral("Rab"));
    EXPECT_EQ(HomeDashboard::trendLabels(week).first(), QStringLiteral("Kam"));
    // Thirty points are labelled with day and month instead of weekdays; 29 days before 12 March
    // 2025 is 11 February.
    QList<Home::DailyPoint> month;
    for (int i = 29; i >= 0; --i)
        month << Home::DailyPoint{QDateTime(today.addDays(-i), QTime()), 0};
    EXPECT_EQ(HomeDashboard::trendLabels(month).last(), QStringLiteral("12/3"));
    EXPECT_EQ(HomeDashboard::trendLabels(month).first(), QStringLiteral("11/2"));
}

TEST_F(HomePageTest, KasirGetsTodaysSalesOnly)
{
    signIn(kShellRoles.kasir);
    HomePage *page = open();
    EXPECT_EQ(page->body(), HomePage::Body::Sales);
    EXPECT_NE(qobject_cast<SalesTab *>(page->current()), nullptr);
    EXPECT_EQ(page->dashboard(), nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("Beranda"));
    EXPECT_TRUE(page->findChildren<DemoBanner *>().isEmpty());
    // exists() asks without creating the provider, so this proves that opening the sales body did
    // not read it.
    EXPECT_FALSE(container.exists(startupProvider));
}

TEST_F(HomePageTest, AdminWaitsForABranch)
{
    signIn(kShellRoles.admin);
    setMode(AppMode::Pro);
    publish(accessibleBranchesProvider, branches,
            AsyncValue<QList<Branch>>::data({{"b1", "Pusat", std::nullopt}}));
    HomePage *page = open();
    // The branch may already be chosen from the published list; Loading is expected only while
    // there is none.
    if (!container.read(operationalBranchProvider)) {
        EXPECT_EQ(page->body(), HomePage::Body::Loading);
    }
    // The page is already open here, so this checks that it follows a change of the list, and does
    // so without a wait.
    publish(accessibleBranchesProvider, branches, AsyncValue<QList<Branch>>::data({}));
    EXPECT_EQ(page->body(), HomePage::Body::NoBranch);
    EXPECT_FALSE(container.exists(startupProvider));
}

TEST_F(HomePageTest, DashboardListsLowStockPaymentsAndShortcuts)
{
    enableAll();
    Home::DashboardData data;
    // The third tile checked below comes from these figures: 150000 - 90000 = 60000.
    data.todaySummary = {150000, 0, 4, 90000, 9};
    // Two orders with a total of 0, to tell "no orders" apart from "no amount".
    data.rangeSummary = {0, 0, 2, 0, 2};
    for (int i = 0; i < 7; ++i)
        data.trend << Home::DailyPoint{QDateTime(QDate(2025, 3, 6 + i), QTime()), 0};
    data.payments = {{QStringLiteral("cash"), 0, 2}};
    // Stocks run from -1 to 10. The five tiles shown hold -1, 0, 1, 2 and 3, which gives both
    // "Habis" and "3 sisa", and 12 - 5 leaves the 7 of the "+7" line.
    for (int i = 0; i < 12; ++i)
        data.lowStock << Home::LowStockItem{QStringLiteral("Produk %1").arg(i), QString(), i - 1};
    answer(data);
    HomePage *page = open();
    ASSERT_EQ(page->body(), HomePage::Body::Dashboard);
    HomeDashboard *board = page->dashboard();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !board->items().isEmpty(); }));

    // value() gives null for a missing index, so a short list fails the assertion below instead of
    // crashing.
    auto *figures = qobject_cast<ReportKpiGrid *>(board->items().value(1));
    ASSERT_NE(figures, nullptr);
    EXPECT_EQ(qobject_cast<ReportKpi *>(figures->tiles()[2])->value(), QStringLiteral("Rp60.000"));
    EXPECT_EQ(board->findChildren<QWidget *>(QStringLiteral("homeLowStockTile")).size(), 5);
    EXPECT_TRUE(shows(board, QStringLiteral("+7 item lainnya")));
    EXPECT_TRUE(shows(board, QStringLiteral("12")));
    EXPECT_TRUE(shows(board, QStringLiteral("Habis")));
    EXPECT_TRUE(shows(board, QStringLiteral("3 sisa")));
    // Orders whose totals add up to 0: the trend is drawn, the payments are not.
    EXPECT_NE(board->findChild<BdLineChart *>(), nullptr);
    EXPECT_TRUE(shows(board, QStringLiteral("Belum ada penjualan pada rentang ini.")));

    QStringList tiles;
    for (QToolButton *tile : board->findChildren<QToolButton *>(QStringLiteral("homeQuickTile")))
        tiles << tile->accessibleName();
    // A shortcut may occur more than once in the tree; the first occurrence stays, so the
    // comparison checks the order as well as the names.
    tiles.removeDuplicates();
    EXPECT_EQ(tiles, (QStringList{"Kasir", "Meja", "Masuk", "Riwayat", "Pekerjaan", "Pelanggan",
                                  "Produk", "Stok", "Produksi", "Pembelian", "Supplier", "Keuangan",
                                  "Laporan", "Pengaturan"}));
    EXPECT_TRUE(container.exists(startupProvider));
}

TEST_F(HomePageTest, FiguresOnAPhoneShowTheirWholeTexts)
{
    Home::DashboardData data;
    // Long amounts on purpose, since short ones would fit a narrow tile whatever the layout did.
    data.todaySummary = {128450000, 0, 1234, 36250000, 0};
    data.cashBankTotal = 1234567890;
    answer(data);
    HomePage *page = open({390, 844});
    HomeDashboard *board = page->dashboard();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !board->items().isEmpty(); }));
    auto *figures = qobject_cast<ReportKpiGrid *>(board->items().value(1));
    ASSERT_NE(figures, nullptr);
    // Until the window is exposed, labels may be invisible or not yet laid out, and the check of
    // the texts would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(figures->shownColumns(), 2);
    for (QWidget *tile : figures->tiles()) {
        const auto *kpi = qobject_cast<ReportKpi *>(tile);
        SCOPED_TRACE(kpi->label().toStdString());
        EXPECT_TRUE(showsWholeTexts(kpi));
    }
}

TEST_F(HomePageTest, FiguresGoFourPerRowFrom720)
{
    answer(Home::DashboardData{});
    HomePage *page = open();
    HomeDashboard *board = page->dashboard();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !board->items().isEmpty(); }));
    auto *figures = qobject_cast<ReportKpiGrid *>(board->items().value(1));
    ASSERT_NE(figures, nullptr);
    // The grid is resized itself, not the window, so margins around it do not shift the limit: 719
    // still gives two columns, 720 gives four.
    figures->resize(719, figures->height());
    EXPECT_EQ(figures->shownColumns(), 2);
    figures->resize(720, figures->height());
    EXPECT_EQ(figures->shownColumns(), 4);
}

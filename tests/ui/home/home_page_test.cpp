/*
 * Checks the home page: the body it opens for each role and branch state, the figures it prints,
 * and how they lay out at phone and desktop width. HomePageTest builds the page on a signed-in
 * container and shows it in a window; answer() must run before open(), since it replaces the
 * dashboard provider the page reads. KasirHomeTest feeds the sales view through a fake cloud,
 * which picks orders by the requested time window under a fixed clock. Content arrives through the
 * event loop, so tests wait for figures or items before measuring.
 */
#include "ui/core/navigation/nav_menu.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/json.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_line_chart.h"
#include "data/sync/sync_mappers.h"
#include "application/home/dashboard_providers.h"
#include "ui/home/home_page.h"
#include "application/reports/report_period_provider.h"
#include "application/reports/report_providers.h"
#include "ui/reports/report_tab_frame.h"
#include "ui/reports/sales_tab.h"
#include "ui/reports/widgets/report_kpi.h"
#include "ui/reports/widgets/report_widgets.h"
#include "support/fake_cloud_read_api.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"
#include "support/window_fit.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Every text of the tile is shown whole: a wrapping label has the height of all its lines, any
// other label the width of its text.
bool showsWholeTexts(const QWidget *tile)
{
    // findChildren searches the whole subtree. isVisible is false until the window is shown, so a
    // call before that skips the labels and returns true without checking anything.
    for (const QLabel *label : tile->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        // contentsRect leaves out the label's margins: a text 120 px wide in a 130 px label with
        // 10 px margins on both sides has 110 px and counts as cut.
        if (label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                              : label->fontMetrics().horizontalAdvance(label->text())
                                    > label->contentsRect().width()) {
            ADD_FAILURE() << label->text().toStdString() << " is cut";
            return false;
        }
    }
    return true;
}

// Compares the full text of plain labels and ignores visibility, so a hidden label counts as well.
bool shows(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

// Holds one host window and the container of the signed-in base. Role, mode and provider overrides
// belong before open(), because the page is built on the container there.
class HomePageTest : public ::testing::Test, public SignedInContainer
{
protected:
    // gtest calls only the capitalised hook, so the inherited preparation has to be called from
    // here.
    void SetUp() override { setUp(); }

    HomePage *open(QSize size = {1280, 800}) { return open(size, window); }
    // Lays the page out in the given host and shows it at once. A widget takes one layout only, so
    // a second call on the same host needs the old page and layout deleted first.
    HomePage *open(QSize size, QWidget &host)
    {
        host.resize(size);
        auto *page = new HomePage(container);
        // The page fills the window edge to edge, as it does in the shell.
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the page to the layout makes it a child of the host, which from then on deletes
        // it.
        layout->addWidget(page);
        host.show();
        return page;
    }

    // What the dashboard of the current operational branch answers.
    void answer(Home::DashboardData data)
    {
        // The provider is keyed by branch, so the branch has to be settled before this call; a
        // page that reads for another branch would not get this answer.
        const std::optional<QString> branch = container.read(operationalBranchProvider);
        // The notifier starts out holding data, so the dashboard has its answer without a loading
        // phase.
        auto notifier = std::make_shared<FutureNotifier<Home::DashboardData>>(
            AsyncValue<Home::DashboardData>::data(std::move(data)));
        container.overrideWith<std::shared_ptr<FutureNotifier<Home::DashboardData>>>(
            dashboardDataProvider(branch), [notifier](ProviderRef &) { return notifier; });
    }

    // Declared in the derived class, so it is destroyed, with the page in it, before the base that
    // holds the container.
    QWidget window;
};

// Seconds since the epoch for a wall-clock time in the machine's own zone, so the dates in these
// tests are not tied to UTC.
qint64 local(int y, int m, int d, int h, int min = 0, int sec = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, sec)).toSecsSinceEpoch();
}

// The created_at window of a cloud read, found anywhere in its filter.
std::optional<std::pair<qint64, qint64>> createdWindow(const Json &filter)
{
    // Searches depth first and returns the first match. With a list of conditions such as
    // [{status}, {created_at: {_between: [a, b]}}] the array branch steps over the first part and
    // finds a and b in the second.
    if (filter.is_object()) {
        for (auto it = filter.begin(); it != filter.end(); ++it) {
            if (it.key() == "created_at" && it.value().contains("_between")) {
                const Json &bounds = it.value()["_between"];
                return std::pair{
                    SyncMappers::isoToUnix(QString::fromStdString(bounds[0].get<std::string>())),
                    SyncMappers::isoToUnix(QString::fromStdString(bounds[1].get<std::string>()))};
            }
            // Also reached for a created_at without _between; the search then goes on inside its
            // value.
            if (auto found = createdWindow(it.value()))
                return found;
        }
    } else if (filter.is_array()) {
        for (const Json &part : filter) {
            if (auto found = createdWindow(part))
                return found;
        }
    }
    // Plain values, and objects or arrays without a window, end here, so the caller can tell "no
    // window" from an empty one.
    return std::nullopt;
}

// A cashier in a branch whose reports come from a cloud that answers the completed orders of
// the window it is asked about.
class KasirHomeTest : public HomePageTest
{
protected:
    // The role, mode, branch and cloud are all in place before a test opens the page, so its first
    // read already meets the fake.
    void SetUp() override
    {
        HomePageTest::SetUp();
        signIn(kShellRoles.kasir);
        setMode(AppMode::Pro);
        // Fixes the branch outright, so these tests do not depend on how it would be worked out
        // from the published list.
        container.overrideWithValue(operationalBranchProvider,
                                    std::optional<QString>(QStringLiteral("b1")));
        publish(accessibleBranchesProvider, branches,
                AsyncValue<QList<Branch>>::data({{"b1", "Pusat", std::nullopt}}));
        // Answers at the time of the read from whatever orders holds then, so a later read with a
        // moved window gets other rows.
        api->onAnyList([this](const FakeCloudReadApi::Read &read) {
            QList<Json> rows;
            const auto window = createdWindow(read.filter);
            // Reads of other collections, or without a time window, get an empty list, not an
            // error.
            if (read.collection != QLatin1String("Orders") || !window)
                return rows;
            // addOrder changes the same list, so both sides take the lock.
            const std::lock_guard lock(ordersMutex);
            for (const auto &[createdAt, total] : orders) {
                // Both ends belong to the window: an order created exactly at its first or last
                // second is returned.
                if (createdAt >= window->first && createdAt <= window->second)
                    rows << Json{{"total", total},
                                 {"payment_method", "cash"},
                                 {"created_at", SyncMappers::unixToIso(createdAt)}};
            }
            return rows;
        });
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, api);
    }

    // Only fills the fake's list. A page already open learns of the order at its next read, so add
    // orders before the read that should find them.
    void addOrder(qint64 createdAt, qint64 total)
    {
        const std::lock_guard lock(ordersMutex);
        orders << std::pair{createdAt, total};
    }

    // The "Penjualan" figure of the home's sales view, empty while none is shown.
    static QString sales(HomePage *page)
    {
        // An empty string also means "not there yet", which lets callers poll this while the view
        // is still loading.
        auto *tab = qobject_cast<SalesTab *>(page->current());
        if (!tab)
            return {};
        // value(0) gives a null pointer for an empty list and qobject_cast passes null through, so
        // a tab without items is caught by the check below.
        auto *figures = qobject_cast<ReportKpiGrid *>(tab->frame()->items().value(0));
        if (!figures || figures->tiles().isEmpty())
            return {};
        return qobject_cast<ReportKpi *>(figures->tiles()[0])->value();
    }

    // One minute before midnight. As a member it is set before SetUp runs, so providers first read
    // there already see this time.
    ScopedFixedClock clock{local(2025, 3, 12, 23, 59)};
    std::shared_ptr<FakeCloudReadApi> api = std::make_shared<FakeCloudReadApi>();
    std::mutex ordersMutex;
    // Each pair is the creation time in epoch seconds and the order's total; guarded by
    // ordersMutex.
    QList<std::pair<qint64, qint64>> orders;
};

} // namespace

// The business name is the first of the two that is not blank, trimmed, with a built-in name when
// both are missing or only spaces.
TEST(HomePageRulesTest, BusinessNameAndFigures)
{
    EXPECT_EQ(HomePage::resolveHomeBusinessName(std::nullopt, std::nullopt),
              QStringLiteral("Brindo"));
    EXPECT_EQ(HomePage::resolveHomeBusinessName(QStringLiteral("  "), QStringLiteral(" ")),
              QStringLiteral("Brindo"));
    EXPECT_EQ(HomePage::resolveHomeBusinessName(QStringLiteral(" "), QStringLiteral(" Toko ")),
              QStringLiteral("Toko"));
    EXPECT_EQ(HomePage::resolveHomeBusinessName(QStringLiteral("Kedai"), QStringLiteral("Toko")),
              QStringLiteral("Kedai"));
    // Shares round to the nearest whole percent: 33.3 becomes 33 and 66.7 becomes 67.
    EXPECT_EQ(HomeDashboard::shareText(1, 3), QStringLiteral("33%"));
    EXPECT_EQ(HomeDashboard::shareText(2, 3), QStringLiteral("67%"));
    // A total of zero has no share to compute and must give 0% instead of a division by zero.
    EXPECT_EQ(HomeDashboard::shareText(5, 0), QStringLiteral("0%"));
    EXPECT_EQ(HomeDashboard::stockBadgeText(0), QStringLiteral("Habis"));
    // Stock can be below zero, and then reads the same as none left.
    EXPECT_EQ(HomeDashboard::stockBadgeText(-2), QStringLiteral("Habis"));
    EXPECT_EQ(HomeDashboard::stockBadgeText(3), QStringLiteral("3 sisa"));
}

// The label form depends on the length of the range: weekday names for 7 points, day and month for
// 30.
TEST(HomePageRulesTest, TrendLabelsEndWithToday)
{
    const QDate today(2025, 3, 12); // a Wednesday
    QList<Home::DailyPoint> week;
    // Points run from the oldest to today. Six days before Wednesday the 12th is Thursday the 6th,
    // hence "Kam" first and "Rab" last.
    for (int i = 6; i >= 0; --i)
        week << Home::DailyPoint{QDateTime(today.addDays(-i), QTime()), 0};
    EXPECT_EQ(HomeDashboard::trendLabels(week).last(), QStringLiteral("Rab"));
    EXPECT_EQ(HomeDashboard::trendLabels(week).first(), QStringLiteral("Kam"));
    QList<Home::DailyPoint> month;
    for (int i = 29; i >= 0; --i)
        month << Home::DailyPoint{QDateTime(today.addDays(-i), QTime()), 0};
    EXPECT_EQ(HomeDashboard::trendLabels(month).last(), QStringLiteral("12/3"));
    // 29 days before 12 March 2025 is 11 February, as that February has 28 days.
    EXPECT_EQ(HomeDashboard::trendLabels(month).first(), QStringLiteral("11/2"));
}

TEST_F(HomePageTest, KasirGetsTodaysSalesOnly)
{
    signIn(kShellRoles.kasir);
    HomePage *page = open();
    EXPECT_EQ(page->body(), HomePage::Body::Sales);
    EXPECT_NE(qobject_cast<SalesTab *>(page->current()), nullptr);
    // This role gets the sales view in place of the dashboard, so no dashboard object may exist,
    // and the check on startupProvider below shows that nothing has created it either.
    EXPECT_EQ(page->dashboard(), nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("Beranda"));
    EXPECT_TRUE(page->findChildren<DemoBanner *>().isEmpty());
    EXPECT_FALSE(container.exists(startupProvider));
}

TEST_F(KasirHomeTest, BerandaShowsTodayWhateverTheReportsChose)
{
    // Both orders fall in March but only this one on the 12th. Had the home followed the report
    // page's month, the figure would be Rp30.000.
    addOrder(local(2025, 3, 12, 9), 10000);
    addOrder(local(2025, 3, 3, 10), 20000);
    // The report page still stands while the home is built, with "Bulan ini" chosen.
    QObject reportPage;
    // The callback does nothing; the listener is there to give the provider a subscriber that
    // lasts as long as reportPage, as an open page would.
    container.listen<std::shared_ptr<ReportPeriodNotifier>>(reportPeriodProvider, &reportPage,
                                                            [](const auto &) {});
    container.read(reportPeriodProvider)->set(ReportPeriod::of(ReportPreset::ThisMonth));

    HomePage *page = open();
    ASSERT_TRUE(waitUntil([&] { return !sales(page).isEmpty(); }));
    EXPECT_EQ(sales(page), QStringLiteral("Rp10.000"));
    // Its own window leaves the report page's choice alone.
    EXPECT_EQ(container.read(reportPeriodProvider)->state().preset, ReportPreset::ThisMonth);
}

TEST_F(KasirHomeTest, TodayRollsOverAtTheShopsMidnightWhileTheHomeStaysOpen)
{
    addOrder(local(2025, 3, 12, 9), 10000);
    // Ten seconds into the next day: outside the first window and inside the second, so the figure
    // shows which day was asked for.
    addOrder(local(2025, 3, 13, 0, 0, 10), 5000);
    HomePage *page = open();
    ASSERT_TRUE(waitUntil([&] { return sales(page) == QStringLiteral("Rp10.000"); }));
    const auto today = container.read(todayPeriodProvider);
    // The day is looked at again at the shop's midnight, a minute from now.
    EXPECT_GT(today->msUntilRecheck(), 0);
    // At 23:59:00 exactly 60 seconds are left, so the limit itself is allowed.
    EXPECT_LE(today->msUntilRecheck(), 60 * 1000);

    // The timer fires (as it does at midnight) with the clock past it; no real wait.
    clock.setUnix(local(2025, 3, 13, 0, 0, 30));
    today->recheck();
    // The new day starts at 00:00:00, not at the moment of the recheck, otherwise the order at
    // 00:00:10 would be lost.
    EXPECT_EQ(today->state().from, local(2025, 3, 13, 0));
    EXPECT_TRUE(waitUntil([&] { return sales(page) == QStringLiteral("Rp5.000"); }));
    // From 00:00:30 the next midnight is 23 h 59 min 30 s away, so the wait must have been set
    // anew for a whole day.
    EXPECT_GT(today->msUntilRecheck(), 23 * 3600 * 1000);
}

// On a phone every figure, the change against the day before and every payment method read
// whole: nothing is cut at the window's edge or inside a card (the words after the change may
// end in an ellipsis on their one line).
TEST_F(KasirHomeTest, TodaysSalesOnAPhoneShowEveryFigureWhole)
{
    addOrder(local(2025, 3, 12, 9), 128000);
    // The day before adds up to 320000, so today's 128000 is a fall of 60 percent, which gives the
    // change chip something to show.
    addOrder(local(2025, 3, 11, 9), 319000);
    addOrder(local(2025, 3, 11, 10), 1000);
    HomePage *page = open({390, 844});
    ASSERT_TRUE(waitUntil([&] { return sales(page) == QStringLiteral("Rp128.000"); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets layout work still queued after the window appears run before sizes are measured.
    QTest::qWait(50);
    auto *tab = qobject_cast<SalesTab *>(page->current());
    ASSERT_NE(tab, nullptr);
    const auto legends = tab->findChildren<ReportLegendRow *>();
    // All the orders were paid in cash, so one method means one legend row.
    ASSERT_EQ(legends.size(), 1);
    EXPECT_EQ(legends.first()->label(), QStringLiteral("Cash"));
    auto *figures = qobject_cast<ReportKpiGrid *>(tab->frame()->items().value(0));
    ASSERT_NE(figures, nullptr);
    // Without this check the text test below would also pass if the chip were missing altogether.
    ASSERT_NE(qobject_cast<ReportKpi *>(figures->tiles()[0])->growthChip(), nullptr);
    EXPECT_TRUE(showsWholeTexts(tab));
    expectInsideWindow(&window);
}

TEST_F(HomePageTest, AdminWaitsForABranch)
{
    signIn(kShellRoles.admin);
    setMode(AppMode::Pro);
    publish(accessibleBranchesProvider, branches,
            AsyncValue<QList<Branch>>::data({{"b1", "Pusat", std::nullopt}}));
    HomePage *page = open();
    // The branch may already be resolved at this point; the loading body is required only while it
    // is not.
    if (!container.read(operationalBranchProvider)) {
        EXPECT_EQ(page->body(), HomePage::Body::Loading);
    }
    // The list turns empty while the page is open, and the same page must switch its body without
    // being opened again.
    publish(accessibleBranchesProvider, branches, AsyncValue<QList<Branch>>::data({}));
    EXPECT_EQ(page->body(), HomePage::Body::NoBranch);
    EXPECT_FALSE(container.exists(startupProvider));
}

TEST_F(HomePageTest, DashboardListsLowStockPaymentsAndShortcuts)
{
    enableAll();
    Home::DashboardData data;
    // The third tile checked below is the first amount less the fourth: 150000 - 90000 = 60000.
    data.todaySummary = {150000, 0, 4, 90000, 9};
    data.rangeSummary = {0, 0, 2, 0, 2};
    for (int i = 0; i < 7; ++i)
        data.trend << Home::DailyPoint{QDateTime(QDate(2025, 3, 6 + i), QTime()), 0};
    // Two orders with an amount of 0: there are sales to count but no sum to divide into shares.
    data.payments = {{QStringLiteral("cash"), 0, 2}};
    // Stock runs from -1 to 10. The five tiles shown hold -1, 0, 1, 2 and 3, which gives both
    // "Habis" and "3 sisa"; the other seven are summed up in "+7 item lainnya".
    for (int i = 0; i < 12; ++i)
        data.lowStock << Home::LowStockItem{QStringLiteral("Produk %1").arg(i), QString(), i - 1};
    answer(data);
    HomePage *page = open();
    ASSERT_EQ(page->body(), HomePage::Body::Dashboard);
    HomeDashboard *board = page->dashboard();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !board->items().isEmpty(); }));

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
    // A shortcut may have more than one tile; the first of each name is kept, so the comparison
    // below still checks the order.
    tiles.removeDuplicates();
    EXPECT_EQ(tiles, (QStringList{"Kasir", "Meja", "Masuk", "Riwayat", "Pekerjaan", "Pelanggan",
                                  "Produk", "Stok", "Produksi", "Pembelian", "Supplier", "Keuangan",
                                  "Laporan", "Pengaturan"}));
    // The counterpart of the cashier's and admin's tests: the dashboard does bring this provider
    // into being.
    EXPECT_TRUE(container.exists(startupProvider));
}

// On a phone every figure keeps its size and shows whole or ends in an ellipsis, never cut at
// the tile's edge; the labels take their second line.
TEST_F(HomePageTest, FiguresOnAPhoneEndWholeOrWithAnEllipsis)
{
    Home::DashboardData data;
    data.todaySummary = {128450000, 0, 1234, 36250000, 0};
    // Ten digits, chosen as the amount that cannot fit half of a 390 px window at full size.
    data.cashBankTotal = 1234567890;
    answer(data);
    HomePage *page = open({390, 844});
    HomeDashboard *board = page->dashboard();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !board->items().isEmpty(); }));
    auto *figures = qobject_cast<ReportKpiGrid *>(board->items().value(1));
    ASSERT_NE(figures, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(figures->shownColumns(), 2);
    // Comparing pixel sizes proves that a long amount is elided and not squeezed in with a smaller
    // font.
    const int valuePixels =
        AppTheme::current().text.style(AppTextRole::TitleLarge).font().pixelSize();
    for (QWidget *tile : figures->tiles()) {
        const auto *kpi = qobject_cast<ReportKpi *>(tile);
        SCOPED_TRACE(kpi->label().toStdString());
        EXPECT_TRUE(showsWholeTexts(kpi));
        // The label beside the icon takes its second line on a phone.
        const auto *label = kpi->findChild<BdElidedLabel *>(QStringLiteral("reportKpiLabel"));
        ASSERT_NE(label, nullptr);
        // The label must be at least as tall as its text needs at this width; the line check below
        // then rules out that the last line was shortened.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        const QStringList lines = label->linesAt(label->width());
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_FALSE(lines.last().endsWith(QStringLiteral("…")));
        const auto *value = kpi->findChild<QWidget *>(QStringLiteral("reportKpiValue"));
        ASSERT_NE(value, nullptr);
        const QString shown = shownLine(value);
        // The value may be an eliding label, which keeps its text font apart from the widget font,
        // so the size is read from whichever applies.
        const auto *elided = qobject_cast<const BdElidedLabel *>(value);
        EXPECT_EQ((elided ? elided->textFont() : value->font()).pixelSize(), valuePixels);
        // Only this amount has to be shortened; for the others either form is accepted.
        if (kpi->value() == QStringLiteral("Rp1.234.567.890")) {
            EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
        }
    }
    expectInsideWindow(&window);
}

// A month's trend labels its days by day and month; those that would stand over each other are
// left out, the last day's kept, at phone and desktop width.
TEST_F(HomePageTest, TrendLabelsOfAMonthNeverStandOverEachOther)
{
    Home::DashboardData data;
    data.rangeSummary = {900000, 0, 30, 0, 30};
    const QDate last(2025, 12, 17);
    // Thirty points from 18 November to 17 December, so the labels cross a month boundary.
    for (int i = 29; i >= 0; --i)
        data.trend << Home::DailyPoint{QDateTime(last.addDays(-i), QTime()), 30000 + i * 1000};
    answer(data);
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        HomePage *page = open(size);
        HomeDashboard *board = page->dashboard();
        ASSERT_NE(board, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !board->items().isEmpty(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        auto *chart = board->findChild<BdLineChart *>(QStringLiteral("homeTrendChart"));
        ASSERT_NE(chart, nullptr);
        const QList<QRectF> boxes = chart->labelBoxes();
        // With fewer than two boxes the loop below would compare nothing and pass.
        ASSERT_GE(boxes.size(), 2);
        for (qsizetype i = 1; i < boxes.size(); ++i) {
            EXPECT_FALSE(boxes[i - 1].intersects(boxes[i])) << i;
            // Boxes that merely touch do not intersect, so this asks for a real gap between
            // neighbours.
            EXPECT_GT(boxes[i].left(), boxes[i - 1].right()) << i;
        }
        // "17/12" ends the axis at the right edge.
        EXPECT_GT(boxes.last().right(), chart->width() - boxes.last().width());
        // Together with the line above this puts the last label's right end less than one label
        // width from the chart's edge, and not beyond it.
        EXPECT_LE(boxes.last().right(), chart->width());
        // The window is used again for the next width and can hold only one layout, so both the
        // page and the layout have to go.
        delete page;
        delete window.layout();
    }
}

// Each payment method is marked with a round dot 10 px across, its amount over its share.
TEST_F(HomePageTest, PaymentLegendMarksEachMethodWithARoundDot)
{
    Home::DashboardData data;
    data.rangeSummary = {150000, 0, 3, 0, 3};
    data.payments = {{QStringLiteral("cash"), 100000, 2}, {QStringLiteral("qris"), 50000, 1}};
    answer(data);
    HomePage *page = open();
    HomeDashboard *board = page->dashboard();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !board->items().isEmpty(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QList<QWidget *> rows =
        board->findChildren<QWidget *>(QStringLiteral("homePaymentLegend"));
    ASSERT_EQ(rows.size(), 2);
    for (QWidget *row : rows) {
        QWidget *marker = nullptr;
        for (QWidget *part : row->findChildren<QWidget *>()) {
            // The dot is recognised by its size alone; a legend row should therefore have no other
            // 10 by 10 child.
            if (part->size() == QSize(10, 10))
                marker = part;
        }
        ASSERT_NE(marker, nullptr);
        QImage dot(marker->size(), QImage::Format_ARGB32);
        dot.fill(Qt::transparent);
        // The default flags would also paint the window background and fill the corners; with
        // DrawChildren alone they stay transparent.
        marker->render(&dot, QPoint(), QRegion(), QWidget::DrawChildren);
        double area = 0;
        for (int y = 0; y < dot.height(); ++y) {
            // Summing alpha measures the painted area in pixels, with the soft edge pixels counted
            // in part.
            for (int x = 0; x < dot.width(); ++x)
                area += dot.pixelColor(x, y).alphaF();
        }
        // A circle of radius 5 covers about 78.5 pixels, while a full square would give 100, so
        // the tolerance of 2.5 tells them apart.
        EXPECT_NEAR(area, 25 * M_PI, 2.5);
    }
    const QWidget *amount = textWidgetOf(board, QStringLiteral("Rp100.000"));
    // 100000 of 150000 is 66.7 percent, rounded to 67.
    const QWidget *share = textWidgetOf(board, QStringLiteral("67%"));
    ASSERT_TRUE(amount && share);
    EXPECT_GT(share->mapTo(board, QPoint(0, 0)).y(), amount->mapTo(board, QPoint(0, 0)).y());
}

// The payments and the top products stand side by side on a tablet and one under the other on
// a phone, also when the figures are at hand before the page is in its window, and follow the
// window across the tablet line.
TEST_F(HomePageTest, PaymentsAndTopProductsStandSideBySideOnTabletsOnly)
{
    Home::DashboardData data;
    data.rangeSummary = {50000, 0, 2, 0, 2};
    data.payments = {{QStringLiteral("cash"), 50000, 2}};
    data.topProducts = {{QStringLiteral("Kopi Susu"), 2, 50000}};
    answer(data);
    HomePage *page = open();
    HomeDashboard *board = page->dashboard();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !board->items().isEmpty(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Gives a title's position in the board's coordinates, so titles in different cards can be
    // compared.
    const auto top = [&](const QString &title) {
        for (const QLabel *label : board->findChildren<QLabel *>()) {
            if (label->text() == title)
                return label->mapTo(board, QPoint(0, 0));
        }
        // ASSERT macros return without a value and cannot be used in a lambda that returns a
        // point. As the wait below calls this repeatedly, a title that is missing even once fails
        // the test.
        ADD_FAILURE() << title.toStdString() << " is not shown";
        return QPoint();
    };
    const QString payments = QStringLiteral("Metode Pembayaran");
    const QString products = QStringLiteral("Produk Terlaris");
    EXPECT_EQ(top(payments).y(), top(products).y());
    EXPECT_LT(top(payments).x(), top(products).x());

    // The cards are rearranged after the resize, not necessarily within it, hence the wait.
    window.resize(390, 844);
    EXPECT_TRUE(waitUntil([&] { return top(products).y() > top(payments).y(); }));
    EXPECT_EQ(top(payments).x(), top(products).x());
}

// A top product's line reads as one: the rank on the name's line, the amount clear of the bar's
// end even when the bar is full, at desktop and phone width.
TEST_F(HomePageTest, TopProductRankSitsOnTheNameLineAndTheAmountStandsClearOfTheBar)
{
    AppTheme::light().apply();
    Home::DashboardData data;
    data.rangeSummary = {50000, 0, 2, 0, 2};
    data.payments = {{QStringLiteral("cash"), 50000, 2}};
    // The largest amount sets the scale, so this row has the full bar and the next a quarter of it
    // (45000 of 180000). The long name also competes for width on the phone.
    data.topProducts = {{QStringLiteral("Kopi Susu Gula Aren Ukuran Besar Sekali"), 12, 180000},
                        {QStringLiteral("Roti Bakar"), 3, 45000}};
    answer(data);
    for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        SCOPED_TRACE(size.width());
        // A fresh host for each width takes its page with it at the end of the pass, so nothing
        // has to be deleted by hand.
        QWidget host;
        HomePage *page = open(size, host);
        HomeDashboard *board = page->dashboard();
        ASSERT_NE(board, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !board->items().isEmpty(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // Dividing by 2.0 keeps half pixels, so widgets of odd and even height can be compared.
        const auto centreY = [&](const QWidget *widget) {
            return widget->mapTo(board, QPoint(0, 0)).y() + widget->height() / 2.0;
        };
        const struct
        {
            const char *rank;
            QString name;
            const char *amount;
        } rows[] = {{"1.", data.topProducts[0].name, "Rp180.000"},
                    {"2.", data.topProducts[1].name, "Rp45.000"}};
        for (const auto &row : rows) {
            SCOPED_TRACE(row.rank);
            const QWidget *rank = textWidgetOf(board, QString::fromLatin1(row.rank));
            const QWidget *name = textWidgetOf(board, row.name);
            const QWidget *amount = textWidgetOf(board, QString::fromLatin1(row.amount));
            ASSERT_TRUE(rank && name && amount);
            (void)shownLine(name);
            // One pixel of leeway covers the rounding when the two heights differ.
            EXPECT_NEAR(centreY(rank), centreY(name), 1.0);
            const ReportBar *bar = nullptr;
            // The amount's parent may hold the bars of several rows; the right one has its centre
            // within half the amount's height of the amount's centre.
            for (const ReportBar *candidate : amount->parentWidget()->findChildren<ReportBar *>()) {
                if (qAbs(centreY(candidate) - centreY(amount)) <= amount->height() / 2.0)
                    bar = candidate;
            }
            ASSERT_NE(bar, nullptr);
            const int barEnd = bar->mapTo(board, QPoint(bar->width(), 0)).x();
            // Measured from where the text area begins, so a margin inside the label counts
            // towards the gap.
            const int amountStart = amount->mapTo(board, QPoint(0, 0)).x()
                                    + static_cast<const QLabel *>(amount)->contentsRect().left();
            EXPECT_GE(amountStart - barEnd, 8);
        }
    }
}

TEST_F(HomePageTest, FiguresGoFourPerRowFrom720)
{
    // Even an empty answer draws the figures, which is all this test needs.
    answer(Home::DashboardData{});
    HomePage *page = open();
    HomeDashboard *board = page->dashboard();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !board->items().isEmpty(); }));
    auto *figures = qobject_cast<ReportKpiGrid *>(board->items().value(1));
    ASSERT_NE(figures, nullptr);
    // The grid itself is resized, not the window: the column count follows the grid's own width,
    // and 720 is the first width with four.
    figures->resize(719, figures->height());
    EXPECT_EQ(figures->shownColumns(), 2);
    figures->resize(720, figures->height());
    EXPECT_EQ(figures->shownColumns(), 4);
}

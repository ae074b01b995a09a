/*
 * Checks what each report tab and the full customer list show for given reports. Some tests build
 * a whole tab on a ReportContainer, whose role, sales or customers are set beforehand, and push
 * later states with answer(). Others call the tabs' static builders with a hand-written report,
 * which needs no container. The helpers find tiles and sections by their visible Indonesian
 * titles, so a change of wording breaks the lookups too. Layout tests put the tab in a shown
 * window at phone and desktop width and compare rectangles.
 */
#include "foundation/utils/app_exception.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bar_chart.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_table.h"
#include "ui/core/widgets/bd_table_header.h"
#include "ui/core/navigation/pushed_page.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "application/reports/report_period_provider.h"
#include "ui/reports/all_top_customers_page.h"
#include "ui/reports/report_tab_frame.h"
#include "ui/reports/report_tabs.h"
#include "ui/reports/sales_tab.h"
#include "ui/reports/widgets/report_kpi.h"
#include "ui/reports/widgets/report_widgets.h"
#include "application/reports/report_fixture.h"
#include "support/window_fit.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Reports;

namespace {

// Keeps the grid's order, so comparisons cover the sequence as well as the set of tiles. Every
// tile must be a ReportKpi, as the cast is used without a check.
QStringList kpiLabels(ReportKpiGrid *grid)
{
    QStringList out;
    for (QWidget *tile : grid->tiles())
        out << qobject_cast<ReportKpi *>(tile)->label();
    return out;
}

// Returns null when no tile has the label. Most callers use the result directly, so they must ask
// for a label that the grid holds for the role under test.
ReportKpi *kpi(ReportKpiGrid *grid, const QString &label)
{
    for (QWidget *tile : grid->tiles()) {
        auto *k = qobject_cast<ReportKpi *>(tile);
        if (k->label() == label)
            return k;
    }
    return nullptr;
}

// Searches at any depth for an exact title and returns null if there is none, which hintOf
// accepts.
ReportSection *section(QWidget *root, const QString &title)
{
    for (ReportSection *s : root->findChildren<ReportSection *>()) {
        if (s->title() == title)
            return s;
    }
    return nullptr;
}

// A missing section and a section without a hint both give an empty string, so comparing with the
// expected wording fails in either case.
QString hintOf(ReportSection *s)
{
    auto *hint = s ? s->findChild<ReportEmptyHint *>() : nullptr;
    return hint ? hint->message() : QString();
}

QStringList barLabels(const QList<BdBar> &bars)
{
    QStringList out;
    for (const BdBar &bar : bars)
        out << bar.label;
    return out;
}

// Compares whole label texts and ignores visibility, so a hidden label counts too. The root itself
// is not looked at, only its descendants.
bool shows(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

// The sales and stock tabs place their key figure grid first. An empty frame gives null, which
// qobject_cast passes on, so the caller's ASSERT_NE catches it.
template<typename Tab>
QWidget *firstItem(Tab &tab)
{
    const QList<QWidget *> items = tab.frame()->items();
    return items.isEmpty() ? nullptr : items.first();
}

} // namespace

// The sample has 3 transactions and a chip of 200%, which means 1 transaction in the previous
// period: (3 − 1) / 1 = 2.
TEST(SalesTabTest, KeyFiguresCompareWithThePreviousPeriod)
{
    ReportContainer r;
    SalesTab tab(r.container);
    auto *grid = qobject_cast<ReportKpiGrid *>(firstItem(tab));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(kpiLabels(grid), (QStringList{"Penjualan", "Transaksi", "Laba Kotor",
                                            "Rata-rata/transaksi", "Margin Laba", "Item Terjual"}));
    ReportKpi *sales = kpi(grid, "Penjualan");
    EXPECT_EQ(sales->value(), QStringLiteral("Rp105.000"));
    ASSERT_NE(sales->growthChip(), nullptr);
    EXPECT_EQ(sales->growthChip()->trend(), ReportGrowthChip::Trend::Up);
    EXPECT_EQ(kpi(grid, "Transaksi")->value(), QStringLiteral("3"));
    EXPECT_EQ(kpi(grid, "Transaksi")->growthChip()->text(), QStringLiteral("200%"));
}

// The cashier loses "Laba Kotor" and "Margin Laba", the two tiles derived from cost; the other
// four keep their order.
TEST(SalesTabTest, KasirSeesNoCostFigures)
{
    ReportContainer r;
    r.role = StaffRole::Kasir;
    SalesTab tab(r.container);
    auto *grid = qobject_cast<ReportKpiGrid *>(firstItem(tab));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(kpiLabels(grid),
              (QStringList{"Penjualan", "Transaksi", "Rata-rata/transaksi", "Item Terjual"}));
}

// Calls the static builder directly, so each rule is tested on round numbers. The second argument
// is true here, and the profit and margin tiles are present.
TEST(SalesTabTest, GrowthRulesOfTheKeyFigures)
{
    SalesReport report;
    report.summary = {1250000, 0, 10, 875000, 20}; // margin 30 %
    report.previous = {1000000, 0, 0, 750000, 20}; // margin 25 %, no orders before
    // The builder returns a grid without a parent, so the unique_ptr owns it. Each reset() deletes
    // the old grid with its tiles, and any chip pointer has to be fetched again.
    std::unique_ptr<ReportKpiGrid> grid(SalesTab::kpis(report, true));
    // Sales grow from 1,000,000 to 1,250,000, and 250,000 / 1,000,000 gives 25.0%.
    EXPECT_EQ(kpi(grid.get(), "Penjualan")->growthChip()->text(), QStringLiteral("25.0%"));
    EXPECT_EQ(kpi(grid.get(), "Margin Laba")->value(), QStringLiteral("30.0%"));
    // Margin growth is relative, not in points: from 25% to 30% is 5 / 25 = 20.0%.
    EXPECT_EQ(kpi(grid.get(), "Margin Laba")->growthChip()->text(), QStringLiteral("20.0%"));
    // There were no orders before, so there is no base to divide by and the tile has no chip.
    EXPECT_EQ(kpi(grid.get(), "Transaksi")->growthChip(), nullptr);
    // Equal counts, 20 and 20, still get a chip, marked as flat.
    EXPECT_EQ(kpi(grid.get(), "Item Terjual")->growthChip()->trend(),
              ReportGrowthChip::Trend::Flat);

    // A gross loss turning into a profit is a rise; a deeper loss a fall.
    report.summary = {100000, 0, 1, 50000, 1};
    // Gross profit goes from 100,000 − 200,000 = −100,000 to 100,000 − 50,000 = 50,000. The change
    // of 150,000 is divided by the size of the old figure, 100,000, giving 150%; dividing by the
    // negative value itself would turn the rise into a fall.
    report.previous = {100000, 0, 1, 200000, 1};
    grid.reset(SalesTab::kpis(report, true));
    ReportGrowthChip *chip = kpi(grid.get(), "Laba Kotor")->growthChip();
    EXPECT_EQ(chip->trend(), ReportGrowthChip::Trend::Up);
    EXPECT_EQ(chip->text(), QStringLiteral("150%"));
    // Profit is now −150,000 against −100,000: a drop of 50,000, shown as 50.0%. The text carries
    // no sign, so the trend alone gives the direction.
    report.summary = {100000, 0, 1, 250000, 1};
    grid.reset(SalesTab::kpis(report, true));
    chip = kpi(grid.get(), "Laba Kotor")->growthChip();
    EXPECT_EQ(chip->trend(), ReportGrowthChip::Trend::Down);
    EXPECT_EQ(chip->text(), QStringLiteral("50.0%"));

    SalesReport quiet;
    // The previous period is left at its default, and no tile may then claim a growth.
    quiet.summary = {5000, 0, 1, 0, 1};
    grid.reset(SalesTab::kpis(quiet, true));
    for (QWidget *tile : grid->tiles())
        EXPECT_EQ(qobject_cast<ReportKpi *>(tile)->growthChip(), nullptr);
}

// Checks the built tab's subtitles and lists next to the static bar builders, which get the same
// sample report.
TEST(SalesTabTest, SectionsOfTheSampleWeek)
{
    ReportContainer r;
    SalesTab tab(r.container);
    ReportSection *trend = section(&tab, "Tren Penjualan");
    ASSERT_NE(trend, nullptr);
    EXPECT_EQ(trend->subtitle(), QStringLiteral("Total Rp105.000 • 3 transaksi"));
    const SalesReport report = sampleSales();
    // Trend bars follow the dates of the period, and this sample week starts on a Saturday.
    EXPECT_EQ(barLabels(SalesTab::trendBars(report)),
              (QStringList{"Sab", "Min", "Sen", "Sel", "Rab", "Kam", "Jum"}));

    ReportSection *hours = section(&tab, "Penjualan per Jam");
    ASSERT_NE(hours, nullptr);
    EXPECT_EQ(hours->subtitle(), QStringLiteral("Jam teramai: 09.00 (Rp50.000)"));
    const QList<BdBar> hourBars = SalesTab::hourBars(report);
    // One bar for each hour from 09 to 23, so 23 − 9 + 1 = 15. Hours without sales are filled in
    // with zero, as hour 10 at index 1 shows.
    ASSERT_EQ(hourBars.size(), 15);
    EXPECT_EQ(hourBars.first().label, QStringLiteral("09"));
    EXPECT_EQ(hourBars.last().label, QStringLiteral("23"));
    EXPECT_EQ(hourBars[1].value, 0);
    // Unlike the trend, weekday bars start on Sunday although the period starts on Saturday.
    EXPECT_EQ(barLabels(SalesTab::weekdayBars(report)),
              (QStringList{"Min", "Sen", "Sel", "Rab", "Kam", "Jum", "Sab"}));

    const QList<ReportLegendRow *> legend =
        section(&tab, "Metode Pembayaran")->findChildren<ReportLegendRow *>();
    ASSERT_EQ(legend.size(), 2);
    EXPECT_EQ(legend[0]->label(), QStringLiteral("Cash"));
    // Shares are rounded to whole percent: 55,000 of 105,000 is 52.4%, shown as 52%, and the
    // remaining 47.6% becomes 48%.
    EXPECT_EQ(legend[0]->share(), QStringLiteral("52%"));
    EXPECT_EQ(legend[1]->share(), QStringLiteral("48%"));
    auto *types = section(&tab, "Tipe Order")->findChild<ReportBarList *>();
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->items()[0].label, QStringLiteral("Dine In"));
    EXPECT_EQ(types->items()[1].caption, QStringLiteral("1 transaksi"));
}

// The payment legend puts each share in its 40 px column beside the amount, and under it only
// where that row would leave the method's name no room: beside the donut on a phone.
TEST(SalesTabTest, PaymentSharesStandBesideTheAmountsWhereTheNamesHaveRoom)
{
    for (const int width : {1280, 390}) {
        SCOPED_TRACE(width);
        ReportContainer r;
        // Declared after the container, so the window and its tab are destroyed before the
        // providers they use.
        QWidget window;
        auto *tab = new SalesTab(r.container);
        (new QVBoxLayout(&window))->addWidget(tab);
        window.resize(width, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        ReportSection *payments = section(tab, "Metode Pembayaran");
        ASSERT_NE(payments, nullptr);
        // Gives a text's rectangle in the section's coordinates, so boxes from different parents
        // can be compared. It returns a value, which rules out ASSERT_NE; a missing text is
        // recorded by EXPECT_NE and yields an empty rectangle.
        const auto box = [payments](const QString &text) {
            const QWidget *shown = textWidgetOf(payments, text);
            EXPECT_NE(shown, nullptr) << text.toStdString();
            return shown ? QRect(shown->mapTo(payments, QPoint(0, 0)), shown->size()) : QRect();
        };
        const QRect amount = box(QStringLiteral("Rp55.000"));
        const QRect share = box(QStringLiteral("52%"));
        const QWidget *name = textWidgetOf(payments, QStringLiteral("Cash"));
        ASSERT_NE(name, nullptr);
        // The point of moving the share is that the method's name is not shortened at either
        // width.
        EXPECT_EQ(shownLine(name), QStringLiteral("Cash"));
        // Equal tops mean that share and amount stand in one row. On the phone the share starts
        // lower and must not reach past the amount's right edge.
        if (width == 1280) {
            EXPECT_EQ(share.width(), 40);
            EXPECT_GT(share.left(), amount.right());
            EXPECT_EQ(share.top(), amount.top());
        } else {
            EXPECT_GT(share.top(), amount.top());
            EXPECT_LE(share.right(), amount.right());
        }
        expectInsideWindow(&window);
    }
}

// Covers sections with nothing to draw and the three kinds of trend label: weekday names for the
// sample week, day/month for 31 days, and month names for a monthly trend.
TEST(SalesTabTest, EmptyHintsAndLongTrends)
{
    ReportContainer r;
    SalesReport report = sampleSales();
    // The slices stay in the list with a total of zero, so the hint has to depend on the amounts
    // and not on an empty list.
    for (PaymentSlice &slice : report.payments)
        slice.total = 0;
    report.hours.clear();
    report.trend.clear();
    for (int i = 0; i < 31; ++i)
        report.trend << DailyPoint{QDateTime(QDate(2025, 3, 1).addDays(i), QTime(0, 0)), 0, 0};
    // Set before the tab is built, because the tab reads its report while it is constructed.
    r.sales = settled(report);
    SalesTab tab(r.container);
    EXPECT_EQ(hintOf(section(&tab, "Metode Pembayaran")),
              QStringLiteral("Belum ada penjualan pada periode ini."));
    EXPECT_EQ(hintOf(section(&tab, "Penjualan per Jam")),
              QStringLiteral("Belum ada penjualan pada periode ini."));
    // Index 4 is four days after 1 March, hence "5/3" without leading zeros.
    EXPECT_EQ(SalesTab::trendBars(report)[4].label, QStringLiteral("5/3"));
    // The flag selects month names; each point's date then stands for its month.
    report.trendMonthly = true;
    report.trend = {{QDateTime(QDate(2025, 1, 1), QTime(0, 0)), 1, 1},
                    {QDateTime(QDate(2025, 2, 1), QTime(0, 0)), 1, 1}};
    EXPECT_EQ(barLabels(SalesTab::trendBars(report)), (QStringList{"Jan", "Feb"}));
}

// A month's trend bars are labelled by day and month; labels that would stand over each other
// ("16/12" over "17/12") are left out, the last day's kept, at phone and desktop width.
TEST(SalesTabTest, TrendLabelsOfAMonthNeverStandOverEachOther)
{
    SalesReport report = sampleSales();
    report.trend.clear();
    const QDate last(2025, 12, 17);
    // Counts down so that the points run from the oldest, 17 November, to 17 December: 31 bars.
    for (int i = 30; i >= 0; --i)
        report.trend << DailyPoint{QDateTime(last.addDays(-i), QTime(0, 0)), 1000 + i, 1};
    for (const int width : {390, 1280}) {
        SCOPED_TRACE(width);
        ReportContainer r;
        r.sales = settled(report);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *tab = new SalesTab(r.container);
        layout->addWidget(tab);
        window.resize(width, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        ReportSection *trend = section(tab, "Tren Penjualan");
        ASSERT_NE(trend, nullptr);
        auto *chart = trend->findChild<BdBarChart *>();
        ASSERT_NE(chart, nullptr);
        const QList<QRectF> boxes = chart->labelBoxes();
        // With fewer than two boxes the loop below would compare nothing and still pass.
        ASSERT_GE(boxes.size(), 2);
        for (qsizetype i = 1; i < boxes.size(); ++i)
            EXPECT_GT(boxes[i].left(), boxes[i - 1].right()) << i;
        // The last day's label stands under the last bar.
        const double lastCentre = chart->width() * (30.5 / 31);
        // The 31 bars share the width evenly, so the last one is centred at 30.5 / 31 of it: 305
        // on a chart 310 wide. The label has to span that point but need not be centred on it,
        // which leaves room to keep it inside the chart's edge.
        EXPECT_LE(boxes.last().left(), lastCentre);
        EXPECT_GE(boxes.last().right(), lastCentre);
    }
}

// Tests 7 and 8 customers, the last count without the button and the first with it.
TEST(SalesTabTest, AllCustomersButtonFromEightCustomers)
{
    for (int count : {7, 8}) {
        SCOPED_TRACE(count);
        ReportContainer r;
        SalesReport report = sampleSales();
        report.topCustomers.clear();
        for (int i = 0; i < count; ++i)
            report.topCustomers << CustomerLine{QStringLiteral("C%1").arg(i), 1, 1000 - i};
        r.sales = settled(report);
        QWidget window;
        window.resize(1280, 800);
        auto *tab = new SalesTab(r.container, &window);
        (new QVBoxLayout(&window))->addWidget(tab);
        window.show();
        auto *more = tab->findChild<BdButton *>(QStringLiteral("report-all-customers"));
        EXPECT_EQ(more != nullptr, count == 8);
        // With 7 customers there is no button to press, so the rest of the round applies to 8
        // only.
        if (!more)
            continue;
        EXPECT_EQ(more->text(), QStringLiteral("Lihat keseluruhan"));
        more->click();
        // The click pushes the full list above the tab, and the cast confirms which page was
        // pushed. It is popped again before the window is destroyed.
        auto *page = qobject_cast<AllTopCustomersPage *>(PushedPage::top(tab));
        EXPECT_NE(page, nullptr);
        if (page)
            PushedPage::pop(page);
    }
}

// Takes one tab through loading, failure and a retry that succeeds.
TEST(SalesTabTest, LoadingFailureAndRetry)
{
    ReportContainer r;
    r.sales = std::make_shared<FutureNotifier<SalesReport>>();
    SalesTab tab(r.container);
    EXPECT_EQ(tab.frame()->asyncView()->mode(), BdAsyncView::Mode::Loading);
    // The skeleton announces six tiles, as many as the loaded tab shows to a role that sees cost
    // figures.
    EXPECT_EQ(tab.frame()->skeleton()->kpiCount(), 6);
    EXPECT_EQ(tab.frame()->skeleton()->sections().size(), 6);

    // The message of an AppException is shown to the user as it stands.
    r.answer(reportSalesProvider, r.sales,
             AsyncValue<SalesReport>::failure(
                 std::make_exception_ptr(AppException(QStringLiteral("Outlet tidak diizinkan.")))));
    ASSERT_EQ(tab.frame()->asyncView()->mode(), BdAsyncView::Mode::Error);
    EXPECT_EQ(tab.frame()->asyncView()->errorLabel()->text(),
              QStringLiteral("Outlet tidak diizinkan."));
    // The new notifier has to be in place before the click, since the retry reads the provider
    // again. It is already settled, so the tab shows data without a wait.
    r.sales = settled(sampleSales());
    tab.frame()->asyncView()->retryButton()->click();
    EXPECT_EQ(tab.frame()->asyncView()->mode(), BdAsyncView::Mode::Data);
}

// An empty report keeps all three sections, each with a hint instead of a list.
TEST(ReportTabsTest, ProductsWithoutSalesShowTheirTitlesOnly)
{
    ReportContainer r;
    r.sales = settled(SalesReport{});
    ProductsTab tab(r.container);
    const QList<QWidget *> items = tab.frame()->items();
    ASSERT_EQ(items.size(), 3);
    QStringList titles;
    for (QWidget *item : items) {
        auto *s = qobject_cast<ReportSection *>(item);
        ASSERT_NE(s, nullptr);
        titles << s->title();
        EXPECT_EQ(hintOf(s), QStringLiteral("Belum ada data pada periode ini."));
    }
    EXPECT_EQ(titles, (QStringList{"Produk Penyumbang Omzet", "Produk Terlaris",
                                   "Penjualan per Kategori"}));
    // This tab has no key figures, so its skeleton reserves no tiles.
    EXPECT_EQ(tab.frame()->skeleton()->kpiCount(), 0);
}

// Each case gives a report and the colours expected for net cash flow and net profit, showing that
// the two are coloured independently.
TEST(ReportTabsTest, FinanceColoursFollowTheSigns)
{
    struct Case
    {
        FinanceReport report;
        QRgb flow;
        QRgb net;
    };
    // In the first case 100 − 200 gives a negative cash flow, so it is red. In the second 200 −
    // 200 is zero, which counts as green. The third swaps the colours: flow green, net profit red.
    const Case cases[] = {
        {{100, 200, 0, 0, 0}, FinanceTab::red, FinanceTab::green},
        {{200, 200, 0, 0, 0}, FinanceTab::green, FinanceTab::green},
        {{0, 0, 300, 200, 0}, FinanceTab::green, FinanceTab::red},
    };
    for (const Case &c : cases) {
        QWidget root;
        // The builder returns widgets without a parent. Giving them to root makes root delete them
        // and lets findChild reach them.
        for (QWidget *item : FinanceTab::items(c.report))
            item->setParent(&root);
        auto *grid = root.findChild<ReportKpiGrid *>();
        EXPECT_EQ(kpi(grid, "Arus Kas Bersih")->accent(), c.flow);
        FinanceLine *net = nullptr;
        for (FinanceLine *line : root.findChildren<FinanceLine *>()) {
            if (line->label() == QLatin1String("Laba Bersih"))
                net = line;
        }
        ASSERT_NE(net, nullptr);
        EXPECT_EQ(net->valueColor(), c.net);
        EXPECT_TRUE(shows(&root, QStringLiteral("Penjualan \u2212 HPP")));
        for (FinanceLine *line : root.findChildren<FinanceLine *>()) {
            if (line->label() == QLatin1String("Biaya Operasional")) {
                EXPECT_TRUE(line->value().startsWith(QStringLiteral("\u2212 ")));
            }
        }
    }
}

// A period without dead stock still shows the table, with zero rows and the message inside it.
TEST(ReportTabsTest, StockTableKeepsItsHeaderWithoutDeadStock)
{
    ReportContainer r;
    r.role = StaffRole::Kasir;
    StockTab tab(r.container);
    auto *grid = qobject_cast<ReportKpiGrid *>(firstItem(tab));
    ASSERT_NE(grid, nullptr);
    // The cashier's grid leaves out the stock value, which is a cost figure.
    EXPECT_EQ(kpiLabels(grid), (QStringList{"Jenis Item", "Stok Menipis (≤5)"}));
    auto *table = tab.findChild<BdTable *>(QStringLiteral("report-dead-stock"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(shows(table, QStringLiteral("Tidak ada stok mati pada periode ini.")));
    EXPECT_EQ(tab.frame()->skeleton()->kpiCount(), 3);

    QWidget root;
    // Here the last argument is true, which brings in the stock value as the first tile, and the
    // single dead item becomes one table row.
    for (QWidget *item : StockTab::items({1000, 2, 1, {{"Kopi", "Botol", 4}}}, true))
        item->setParent(&root);
    EXPECT_EQ(kpiLabels(root.findChild<ReportKpiGrid *>()).first(),
              QStringLiteral("Nilai Stok (HPP)"));
    EXPECT_EQ(root.findChild<BdTable *>()->rowCount(), 1);
}

TEST(ReportTabsTest, PurchaseAverageAndSupplierCaptions)
{
    QWidget root;
    // 100,001 over 2 purchases is 50,000.5 and shows as Rp50.001, so the average is rounded up at
    // the half and not truncated.
    for (QWidget *item : PurchaseTab::items({100001, 2, {{"Toko A", 3, 60000}, {"Toko B", 1, 0}}}))
        item->setParent(&root);
    auto *grid = root.findChild<ReportKpiGrid *>();
    EXPECT_EQ(kpi(grid, "Rata-rata/Pembelian")->value(), QStringLiteral("Rp50.001"));
    auto *list = root.findChild<ReportBarList *>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->items()[0].caption, QStringLiteral("3x"));
    // A supplier with a total of zero stays in the list with a bar of no length.
    EXPECT_DOUBLE_EQ(list->items()[1].fraction, 0.0);

    QWidget none;
    // A report without purchases must give Rp0 for the average instead of dividing by a count of
    // zero.
    for (QWidget *item : PurchaseTab::items({}))
        item->setParent(&none);
    EXPECT_EQ(kpi(none.findChild<ReportKpiGrid *>(), "Rata-rata/Pembelian")->value(),
              QStringLiteral("Rp0"));
    EXPECT_TRUE(shows(&none, QStringLiteral("Belum ada pembelian pada periode ini.")));
}

// Follows one page from a full list to an empty one and back to loading, without building it
// again.
TEST(AllTopCustomersPageTest, RanksEveryCustomerOfThePeriod)
{
    ReportContainer r;
    QList<CustomerLine> customers;
    // Spending falls by one from customer to customer, so the list is already in rank order.
    for (int i = 0; i < 30; ++i)
        customers << CustomerLine{QStringLiteral("C%1").arg(i), 1, 3000 - i};
    r.customers = settled(customers);
    AllTopCustomersPage page(r.container);
    // The period changes after the page was built, so the header has to follow the provider.
    r.container.read(reportPeriodProvider)->set(ReportPeriod::of(ReportPreset::ThisMonth));
    EXPECT_EQ(page.header(), QStringLiteral("Bulan ini · 30 pelanggan"));
    ASSERT_EQ(page.rows().size(), 30);
    // Names run from C0 to C29, so labels reading exactly "1" and "30" are ranks, counted from
    // one.
    EXPECT_TRUE(shows(page.rows().first(), QStringLiteral("1")));
    EXPECT_TRUE(shows(page.rows().last(), QStringLiteral("30")));
    EXPECT_EQ(page.emptyState(), nullptr);

    // The empty state exists only while the list is empty; with customers shown, emptyState() is
    // null.
    r.answer(reportAllCustomersProvider, r.customers, AsyncValue<QList<CustomerLine>>::data({}));
    ASSERT_NE(page.emptyState(), nullptr);
    EXPECT_EQ(page.emptyState()->titleLabel()->text(), QStringLiteral("Belum ada transaksi"));

    // Going back to loading after data replaces the content with the skeleton.
    r.answer(reportAllCustomersProvider, r.customers, AsyncValue<QList<CustomerLine>>::loading());
    EXPECT_NE(page.findChild<QWidget *>(QStringLiteral("report-customers-loading-skeleton")),
              nullptr);
    EXPECT_EQ(page.asyncView()->mode(), BdAsyncView::Mode::Loading);
}

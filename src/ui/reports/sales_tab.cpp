/*
 * Builds the sales report as a grid of key figures followed by six titled sections. The
 * constructor gives a ReportTabFrame a skeleton and a builder function, and the builder turns a
 * Reports::SalesReport into new widgets through kpis() and sections(). The section helpers take
 * their figures from that report, and a section without data shows a hint under its title instead
 * of a chart or list. The bar charts go through trendBars(), hourBars() and weekdayBars(), which
 * turn report entries into labelled values. The tab keeps no report itself, only the frame; the
 * staff role and the theme are read while the widgets are being built.
 */
#include "ui/reports/sales_tab.h"

#include "ui/core/navigation/pushed_page.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/account_display_name.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_bar_chart.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_donut_chart.h"
#include "application/reports/report_providers.h"
#include "domain/reports/report_growth.h"
#include "domain/reports/report_labels.h"
#include "ui/reports/all_top_customers_page.h"
#include "ui/reports/report_tab_frame.h"
#include "ui/reports/widgets/report_kpi.h"
#include "ui/reports/widgets/report_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString noSales = QStringLiteral("Belum ada penjualan pada periode ini.");
const QString noOrders = QStringLiteral("Belum ada transaksi pada periode ini.");

bool isDark()
{
    return AppTheme::current().brightness() == Brightness::Dark;
}

// Shared by the trend, hour and weekday sections so that their charts have one height. A caller
// that wants no bar set apart passes the same colour for color and last.
BdBarChart *barChart(const QList<BdBar> &bars, const QColor &color, const QColor &last)
{
    auto *chart = new BdBarChart;
    chart->setChartHeight(160);
    chart->setColor(color);
    chart->setHighlightColor(last);
    chart->setBars(bars);
    return chart;
}

QWidget *trendSection(const Reports::SalesReport &report)
{
    const QString title = QStringLiteral("Tren Penjualan");
    // The transaction count decides, not the trend list: a trend made of zero days would otherwise
    // draw an empty chart.
    if (report.summary.count == 0)
        return new ReportSection(title, std::nullopt,
                                 new ReportEmptyHint(ReportIcons::showChart, noSales));
    const QString subtitle = QStringLiteral("Total ") + Money::format(report.summary.netto)
                             + QStringLiteral(" • ") + QString::number(report.summary.count)
                             + QStringLiteral(" transaksi");
    return new ReportSection(
        title, subtitle,
        barChart(SalesTab::trendBars(report), SalesTab::trendColor(), SalesTab::trendLastColor()));
}

// Shows the payment methods as a donut with the number of transactions in its centre and a legend
// beside it. The sums are taken from the slices themselves, not from report.summary, so the shares
// add up to the whole donut.
QWidget *paymentSection(const Reports::SalesReport &report)
{
    const QString title = QStringLiteral("Metode Pembayaran");
    qint64 total = 0;
    qint64 count = 0;
    for (const Reports::PaymentSlice &slice : report.payments) {
        total += slice.total;
        count += slice.count;
    }
    // The total is the divisor of the legend shares below, so a zero total must leave here. This
    // also covers methods that are listed but brought in no money.
    if (report.payments.isEmpty() || total <= 0)
        return new ReportSection(title, std::nullopt,
                                 new ReportEmptyHint(ReportIcons::pieChart, noSales));
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppSpacing::lg);
    auto *donut = new BdDonutChart;
    donut->setChartSize(128);
    donut->setThickness(20);
    auto *centre = new QWidget;
    auto *centreColumn = new QVBoxLayout(centre);
    centreColumn->setContentsMargins(0, 0, 0, 0);
    centreColumn->setSpacing(0);
    auto *countLabel = new QLabel(QString::number(count));
    AppTheme::setTextRole(countLabel, AppTextRole::TitleLarge);
    countLabel->setStyleSheet(QStringLiteral("font-weight: 700;"));
    countLabel->setAlignment(Qt::AlignCenter);
    auto *caption = new QLabel(QStringLiteral("transaksi"));
    AppTheme::setTextRole(caption, AppTextRole::BodySmall);
    AppTheme::setTextTone(caption, AppTextTone::Muted);
    caption->setAlignment(Qt::AlignCenter);
    centreColumn->addWidget(countLabel);
    centreColumn->addWidget(caption);
    donut->setCenter(centre);
    QList<BdDonutSlice> slices;
    QList<ReportLegendRow *> lines;
    // Donut slices and legend rows are made in one pass because they are matched by colour alone:
    // entry i must get the same colour in both. With totals of 75000 and 25000 the sum is 100000
    // and the legend shares are 0.75 and 0.25.
    for (int i = 0; i < report.payments.size(); ++i) {
        const Reports::PaymentSlice &slice = report.payments[i];
        // The 8 is the length of SalesTab::paymentColors and must change with it. The ninth method
        // (i = 8) starts again at the first colour.
        const QRgb color = SalesTab::paymentColors[i % 8];
        slices << BdDonutSlice{double(slice.total), toColor(color)};
        lines << new ReportLegendRow(color, titleCaseDisplayName(slice.method),
                                     Money::format(slice.total),
                                     double(slice.total) / double(total));
    }
    donut->setSlices(slices);
    row->addWidget(donut, 0, Qt::AlignVCenter);
    row->addWidget(new ReportLegend(lines, ReportLegend::Figures::Beside), 1);
    return new ReportSection(title, std::nullopt, body);
}

// The comparison is exact and case-sensitive. Takeaway and Delivery are already readable and pass
// unchanged, while any other value, an empty one included, becomes "Lainnya". Rows are not merged
// by label, so two different unknown types give two rows with that name.
QString orderTypeLabel(const QString &type)
{
    if (type == QLatin1String("DineIn"))
        return QStringLiteral("Dine In");
    if (type == QLatin1String("Takeaway") || type == QLatin1String("Delivery"))
        return type;
    return QStringLiteral("Lainnya");
}

QWidget *orderTypeSection(const Reports::SalesReport &report)
{
    const QString title = QStringLiteral("Tipe Order");
    const QString subtitle = QStringLiteral("Dine In, Takeaway, dan Delivery");
    if (report.orderTypes.isEmpty())
        return new ReportSection(title, subtitle,
                                 new ReportEmptyHint(ReportIcons::restaurant, noOrders));
    QList<ReportBarItem> items;
    // The first entry is the reference for the length of the bars, and the list is shown in the
    // order the report gives it. The first() call relies on the empty case having returned above.
    const qint64 first = report.orderTypes.first().total;
    for (const Reports::OrderTypeSlice &slice : report.orderTypes)
        items << ReportBarItem{orderTypeLabel(slice.orderType), Money::format(slice.total),
                               ReportLabels::fractionOf(slice.total, first),
                               QString::number(slice.count) + QStringLiteral(" transaksi")};
    return new ReportSection(title, subtitle, new ReportBarList(items, 0xFFF1C015));
}

QWidget *topCustomersSection(ProviderContainer &container, const Reports::SalesReport &report)
{
    const QString title = QStringLiteral("Pelanggan Belanja Terbanyak");
    const QString subtitle = QStringLiteral("Berdasarkan total belanja");
    if (report.topCustomers.isEmpty())
        return new ReportSection(title, subtitle,
                                 new ReportEmptyHint(ReportIcons::people, noOrders));
    QList<ReportBarItem> items;
    // As with the order types, the bars are measured against the first customer and nothing is
    // sorted here.
    const qint64 first = report.topCustomers.first().total;
    for (const Reports::CustomerLine &line : report.topCustomers)
        items << ReportBarItem{line.name, Money::format(line.total),
                               ReportLabels::fractionOf(line.total, first),
                               QString::number(line.count) + QStringLiteral(" transaksi")};
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::sm);
    column->addWidget(new ReportBarList(items, 0xFF2F80ED));
    // The link to the full list appears from eight customers on; with seven or fewer the section
    // holds the bars alone.
    if (report.topCustomers.size() >= 8) {
        auto *more = new BdButton(QStringLiteral("Lihat keseluruhan"), BdButtonVariant::Text);
        more->setObjectName(QStringLiteral("report-all-customers"));
        more->setIcon(BdIcons::icon(ReportIcons::chevronRight));
        // Right-to-left layout puts the chevron after the text, so that it points onward from the
        // end of the label.
        more->setLayoutDirection(Qt::RightToLeft);
        // The callback holds the button through a QPointer, which turns null when the button is
        // deleted, for example when the sections are replaced. The container is captured by
        // reference and has to outlive the button.
        QPointer<BdButton> guard(more);
        more->setOnPressed([&container, guard] {
            if (guard)
                PushedPage::push(guard, new AllTopCustomersPage(container));
        });
        column->addWidget(more, 0, Qt::AlignRight);
    }
    return new ReportSection(title, subtitle, body);
}

// The busiest hour both fills the subtitle and decides whether there is anything to draw: without
// one, the hint takes the place of the chart.
QWidget *hourSection(const Reports::SalesReport &report)
{
    const QString title = QStringLiteral("Penjualan per Jam");
    const auto busiest = ReportLabels::busiestHour(report.hours);
    if (!busiest)
        return new ReportSection(title, std::nullopt,
                                 new ReportEmptyHint(ReportIcons::schedule, noSales));
    const QString subtitle = QStringLiteral("Jam teramai: ")
                             + ReportLabels::twoDigitHour(busiest->hour) + QStringLiteral(".00 (")
                             + Money::format(busiest->netto) + QLatin1Char(')');
    // Normal and highlight colour are the same, since the last hour of the day has no special
    // meaning, unlike the latest point of the trend.
    const QColor blue = toColor(0xFF2F80ED);
    return new ReportSection(title, subtitle, barChart(SalesTab::hourBars(report), blue, blue));
}

QWidget *weekdaySection(const Reports::SalesReport &report)
{
    const QString title = QStringLiteral("Penjualan per Hari");
    // The test is on the report's own list, before weekdayBars() passes it through
    // ReportLabels::fullWeek.
    if (report.weekdays.isEmpty())
        return new ReportSection(title, std::nullopt,
                                 new ReportEmptyHint(ReportIcons::calendarToday, noSales));
    const QColor color = SalesTab::trendColor();
    return new ReportSection(title, std::nullopt,
                             barChart(SalesTab::weekdayBars(report), color, color));
}

} // namespace

SalesTab::SalesTab(ProviderContainer &container, QWidget *parent)
    : SalesTab(container, reportSalesProvider, parent)
{}

// Both constructors end up here; the shorter one only supplies reportSalesProvider as the source.
// The container is captured by reference in the builder and must outlive the tab.
SalesTab::SalesTab(ProviderContainer &container,
                   const NotifierProvider<FutureNotifier<Reports::SalesReport>> &source,
                   QWidget *parent)
    : QWidget(parent)
{
    // The skeleton's section kinds follow the order of sections(): trend, payments, order types,
    // customers, hours, weekdays. Keep the two in step, or the page changes its shape when the
    // report arrives.
    m_frame = new ReportTabFrame(new ReportLoadingSkeleton(
        6, 4, true,
        {ReportSkeletonSection::Chart, ReportSkeletonSection::List, ReportSkeletonSection::List,
         ReportSkeletonSection::List, ReportSkeletonSection::Chart, ReportSkeletonSection::Chart}));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    m_frame->follow<Reports::SalesReport>(
        container, source, [&container](const Reports::SalesReport &report) {
            // The role is read whenever the builder runs, not once at construction, so a rebuilt
            // page follows the role of that moment. A Kasir gets neither gross profit nor margin.
            const bool showCosts = container.read(effectiveRoleProvider) != StaffRole::Kasir;
            QList<QWidget *> items{kpis(report, showCosts)};
            items << sections(container, report);
            return items;
        });
}

// Makes six tiles with costs and four without. In a wide grid of four columns that is a row of
// four plus a row of two, or one full row; in a narrow grid it is three or two rows of two.
ReportKpiGrid *SalesTab::kpis(const Reports::SalesReport &report, bool showCosts)
{
    const Reports::SalesSummary &now = report.summary;
    const Reports::SalesSummary &before = report.previous;
    // Takes amounts, counts and percentages alike by turning them into double first. The result
    // must reach ReportKpi as an optional, because its constructor taking a plain double is
    // deleted.
    auto growth = [](auto current, auto previous) {
        return ReportGrowth::percent(double(current), double(previous));
    };
    QList<ReportKpi *> tiles;
    tiles << new ReportKpi(QStringLiteral("Penjualan"), Money::format(now.netto),
                           ReportIcons::payments, 0xFF1DC0B6, growth(now.netto, before.netto));
    tiles << new ReportKpi(QStringLiteral("Transaksi"), QString::number(now.count),
                           ReportIcons::receiptLong, 0xFF2F80ED, growth(now.count, before.count));
    if (showCosts)
        tiles << new ReportKpi(QStringLiteral("Laba Kotor"), Money::format(now.grossProfit()),
                               ReportIcons::trendingUp, 0xFF16B070,
                               growth(now.grossProfit(), before.grossProfit()));
    tiles << new ReportKpi(QStringLiteral("Rata-rata/transaksi"), Money::format(now.aov()),
                           ReportIcons::shoppingBag, 0xFFF1C015, growth(now.aov(), before.aov()));
    // Checked a second time rather than joined with the block above, because the average tile
    // stands between the two cost tiles.
    if (showCosts)
        tiles << new ReportKpi(QStringLiteral("Margin Laba"),
                               QString::number(now.marginPct(), 'f', 1) + QLatin1Char('%'),
                               ReportIcons::percent, 0xFFCC8E30,
                               growth(now.marginPct(), before.marginPct()));
    tiles << new ReportKpi(QStringLiteral("Item Terjual"), QString::number(now.qty),
                           ReportIcons::inventory2, 0xFF1DC0B6, growth(now.qty, before.qty));
    return new ReportKpiGrid(tiles, 4);
}

// Returns six widgets whatever the report holds, since the helpers answer missing data with a
// hint. They are created without a parent, so the caller has to take them over.
QList<QWidget *> SalesTab::sections(ProviderContainer &container,
                                    const Reports::SalesReport &report)
{
    return {trendSection(report),     paymentSection(report),
            orderTypeSection(report), topCustomersSection(container, report),
            hourSection(report),      weekdaySection(report)};
}

// One bar per trend point, in report order. The label also depends on whether the points are
// months and on how many there are, so both are passed along.
QList<BdBar> SalesTab::trendBars(const Reports::SalesReport &report)
{
    QList<BdBar> bars;
    for (const Reports::DailyPoint &point : report.trend)
        bars << BdBar{ReportLabels::trendLabel(point, report.trendMonthly, report.trend.size()),
                      double(point.netto)};
    return bars;
}

// Draws the hours that ReportLabels::hourRange returns rather than the report's list directly, so
// the range of the axis is decided there.
QList<BdBar> SalesTab::hourBars(const Reports::SalesReport &report)
{
    QList<BdBar> bars;
    for (const Reports::HourBucket &bucket : ReportLabels::hourRange(report.hours))
        bars << BdBar{ReportLabels::twoDigitHour(bucket.hour), double(bucket.netto)};
    return bars;
}

QList<BdBar> SalesTab::weekdayBars(const Reports::SalesReport &report)
{
    QList<BdBar> bars;
    for (const Reports::WeekdayBucket &bucket : ReportLabels::fullWeek(report.weekdays))
        bars << BdBar{ReportLabels::reportWeekdayShort(bucket.weekday), double(bucket.netto)};
    return bars;
}

// The theme is looked up at the call and the colour returned by value: a chart already built keeps
// its colour until it is given a new one. The dark theme uses the lighter shade for contrast.
QColor SalesTab::trendColor()
{
    return toColor(isDark() ? 0xFF3ACFC6 : 0xFF17998F);
}

// Stands out from trendColor() in both themes: lighter than the other bars on dark, darker on
// light.
QColor SalesTab::trendLastColor()
{
    return toColor(isDark() ? 0xFF9DEAE5 : 0xFF12736C);
}

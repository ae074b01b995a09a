// Renders the report page (every tab of an admin, the sales tab also dark), the home dashboard and
// its skeleton at phone and desktop size to PNG files for review by eye, and writes a sample
// report PDF beside them (render it with pdftoppm).
// Usage: brindo_reports_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/theme/app_theme.h"
#include "application/core/database/database_providers.h"
#include "application/home/dashboard_providers.h"
#include "application/reports/report_period_provider.h"
#include "application/reports/report_providers.h"
#include "ui/reports/report_page.h"
#include "application/services/pdf/report_pdf_service.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "foundation/utils/run_async.h"
#include "support/signed_in_fixture.h"
#include "application/reports/report_fixture.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>

namespace {

using Gallery::settle;

// Photographs the report and home pages and writes a sample report PDF. shoot replaces the data
// providers with fixed sample figures, or with values that never arrive for the loading pictures,
// while shootOfflineBranchHome stores real orders and lets the home page work out its own figures.
// The sample builders feed the pictures, and those for sales and stock also feed the PDF.
// Overrides and stored rows must be ready before the view is built; period, range, tab and scroll
// position are set once the page shows.
Reports::StockReport sampleStock()
{
    return {2450000, 18, 3, {{"Kopi Susu", "Botol 250ml", 14}, {"Roti Bakar", "", 6}}};
}

// The figures are fixed but the dates follow the current day. For seven days the trend adds up to
// 2150000, the first figure of rangeSummary, and its last point equals the 385000 of todaySummary.
Home::DashboardData sampleDashboard(int days = 7)
{
    Home::DashboardData d;
    d.todaySummary = {385000, 0, 12, 210000, 30};
    d.rangeSummary = {2150000, 0, 64, 1200000, 150};
    d.cashBankTotal = 9750000;
    d.counts = {24, 31, 57};
    const QDate today = QDate::currentDate();
    const qint64 amounts[] = {210000, 340000, 180000, 420000, 260000, 355000, 385000};
    // Points run from the oldest day to today. The index is shifted so that the last amount always
    // falls on today: with 30 days the shift is 7 - 30 % 7 = 5, so i = 29 gives 34 % 7 = 6, the
    // 385000. Qt takes a valid date with an unset QTime as midnight.
    for (int i = 0; i < days; ++i)
        d.trend << Home::DailyPoint{QDateTime(today.addDays(i - days + 1), QTime()),
                                    amounts[(i + 7 - days % 7) % 7]};
    d.topProducts = {
        {"Kopi Susu", 42, 840000}, {"Teh Manis", 30, 240000}, {"Roti Bakar", 18, 360000}};
    // The long third name shows how a payment row copes with text that is wider than usual.
    d.payments = {{"cash", 1200000, 40},
                  {"qris", 950000, 24},
                  {"transfer bank mandiri cabang utama", 450000, 6}};
    // The last value runs from -1 to 5, so the list has a negative, a zero and positive stocks.
    // Every second entry has a variant name, the others an empty one.
    for (int i = 0; i < 7; ++i)
        d.lowStock << Home::LowStockItem{QStringLiteral("Produk %1").arg(i + 1),
                                         i % 2 ? QStringLiteral("Besar") : QString(), i - 1};
    return d;
}

// What a shot does besides showing its route: the home's range of days, the report period, and
// with exportSheet the export's choices open.
struct Extra
{
    // A value above 7 does two things in shoot: it sets the length of the sample trend and
    // switches the home page to its month range.
    int days = 7;
    // Left empty, the report page keeps the period it starts with.
    std::optional<ReportPreset> period;
    bool exportSheet = false;
};

// With scrollTo, the list holding the label of that text is scrolled to show it first.
bool shoot(const QString &route, int tab, bool loading, const QSize &size, const QString &path,
           const QString &scrollTo = {}, const Extra &extra = {})
{
    SignedInContainer session;
    session.setUp();
    session.enableAll();
    ProviderContainer &container = session.container;
    // Puts a ready-made notifier in place of a provider, with T taken from the sample passed in.
    // When loading is set the notifier is made without a value and nothing here gives it one
    // later, so the page stays in its waiting state. The override captures the notifier and hands
    // out that same object each time.
    auto slot = [&container, loading](const auto &provider, auto value) {
        using T = std::decay_t<decltype(value)>;
        auto notifier = loading ? std::make_shared<FutureNotifier<T>>()
                                : std::make_shared<FutureNotifier<T>>(AsyncValue<T>::data(value));
        container.overrideWith<std::shared_ptr<FutureNotifier<T>>>(
            provider, [notifier](ProviderRef &) { return notifier; });
    };
    slot(reportSalesProvider, sampleSales());
    slot(reportStockProvider, sampleStock());
    slot(reportFinanceProvider, Reports::FinanceReport{2150000, 2400000, 350000, 950000, 9750000});
    // The two suppliers add up to the totals in front of them: 3 + 2 = 5 purchases and 1200000 +
    // 650000 = 1850000.
    slot(reportPurchaseProvider,
         Reports::PurchaseReport{
             1850000, 5, {{"CV Sumber Rejeki", 3, 1200000}, {"Toko Gula", 2, 650000}}});
    // The dashboard provider is keyed by branch, so the session's current branch is read first and
    // the override is made for exactly that key.
    slot(dashboardDataProvider(container.read(operationalBranchProvider)),
         sampleDashboard(extra.days));

    AppRouterView view(container);
    view.resize(size);
    view.move(0, 0);
    view.show();
    container.read(routerProvider)->go(route);
    settle(500);
    // The pages start at today's period and a week; the shot's are chosen once they show.
    if (extra.period)
        container.read(reportPeriodProvider)->set(ReportPeriod::of(*extra.period));
    if (extra.days > 7)
        container.read(dashboardRangeProvider)->set(ReportRange::Month);
    // Index 0 needs no page lookup, which lets the home route share this function by passing 0.
    if (tab > 0) {
        auto *page = view.findChild<ReportPage *>();
        if (!page) {
            qWarning("the report route shows no report page");
            return false;
        }
        page->tabBar()->setCurrentIndex(tab);
    }
    settle(900);
    // What the shell put away while the page was built goes now, as the running loop would do.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Runs after the deferred deletes, so the search does not meet labels of widgets that were
    // already put away.
    if (!scrollTo.isEmpty()) {
        for (QLabel *label : view.findChildren<QLabel *>()) {
            // Hidden labels are passed over, as a page may hold the same text in a part that is
            // not showing.
            if (!label->isVisible() || label->text() != scrollTo)
                continue;
            QScrollArea *list = nullptr;
            // Climbs the parents and stops at the nearest scroll area. A label outside any scroll
            // area leaves list null, and the search goes on to the next label.
            for (QWidget *up = label->parentWidget(); up && !list; up = up->parentWidget())
                list = qobject_cast<QScrollArea *>(up);
            if (list) {
                // The label's position is measured inside the scrolled content, not the window, so
                // it can serve as the scroll value. Taking off the spacing leaves a gap above the
                // label, and the scroll bar limits the value to its own range.
                list->verticalScrollBar()->setValue(label->mapTo(list->widget(), QPoint(0, 0)).y()
                                                    - AppSpacing::lg);
                break;
            }
        }
        settle(300);
    }
    if (extra.exportSheet) {
        // The action lives in this thread, so with the default connection type the call runs at
        // once and the sheet has the following settle in which to open.
        if (auto *action = view.findChild<ReportExportAction *>())
            QMetaObject::invokeMethod(action, [action] { action->openSheet(); });
        settle(500);
    }
    return Gallery::save(view, path);
}

// The owner's home on "Cabang Kedua" with the device offline: the figures are the device's
// orders of that branch alone, the other branch's left out.
bool shootOfflineBranchHome(const QSize &size, const QString &path)
{
    SignedInContainer session;
    // The mode is chosen before setUp, while connectivity, branches and the stored branch choice
    // are changed after it. All of them are in place before the container is first read here, so
    // the home page starts offline on b-2.
    session.mode = AppMode::Pro;
    session.setUp();
    session.connectivity->setOnline(false);
    session.branches =
        std::make_shared<FutureNotifier<QList<Branch>>>(AsyncValue<QList<Branch>>::data(
            {{QStringLiteral("b-1"), QStringLiteral("Cabang Utama"), std::nullopt},
             {QStringLiteral("b-2"), QStringLiteral("Cabang Kedua"), std::nullopt}}));
    session.prefs->setString(QStringLiteral("active_branch_id_u-1"), QStringLiteral("b-2"));
    ProviderContainer &container = session.container;
    const std::shared_ptr<AppDatabase> db = container.read(appDatabaseProvider);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    runAsync([db, now] {
        DatabaseConnection &c = db->connection();
        c.execute(QStringLiteral("INSERT INTO products (id, name) VALUES ('p-kopi', 'Kopi Susu'),"
                                 " ('p-roti', 'Roti Bakar')"));
        // Cabang Utama: 15 sales; Cabang Kedua: 6, one of them today.
        for (int i = 0; i < 21; ++i) {
            // Picks orders 4, 5, 6, 11, 12 and 13 for b-2; the i < 18 test leaves 18, 19 and 20 to
            // b-1. The totals of those six add up to 321000, against 834000 for the other fifteen,
            // so a figure that mixes the branches stands out.
            const bool kedua = i % 7 >= 4 && i < 18;
            const QString id = QStringLiteral("o%1").arg(i);
            // The age is i % 6 days and one minute, so of the b-2 orders o6 and o12 are the
            // newest, with totals of 51000 and 57000. Orders whose index divides by 3 are paid by
            // qris, the rest in cash.
            c.execute(QStringLiteral("INSERT INTO orders (id, number, status, subtotal, total, "
                                     "payment_method, created_at, branch) VALUES (?, ?, "
                                     "'Completed', ?, ?, ?, ?, ?)"),
                      {id, QStringLiteral("SO-%1").arg(i), 45000 + i * 1000, 45000 + i * 1000,
                       i % 3 ? QStringLiteral("cash") : QStringLiteral("qris"),
                       now - qint64(i % 6) * 86400 - 60,
                       kedua ? QStringLiteral("b-2") : QStringLiteral("b-1")});
            // One line per order, with the order's full total as its subtotal, so product sums and
            // order sums agree. Odd orders sell Kopi Susu and even ones Roti Bakar, in quantities
            // of 1 to 3.
            c.execute(QStringLiteral("INSERT INTO order_items (id, orders, product, qty, "
                                     "subtotal) VALUES (?, ?, ?, ?, ?)"),
                      {id + QStringLiteral("-1"), id,
                       i % 2 ? QStringLiteral("p-kopi") : QStringLiteral("p-roti"), 1 + i % 3,
                       45000 + i * 1000});
        }
    }).waitForFinished();
    AppRouterView view(container);
    view.resize(size);
    view.move(0, 0);
    view.show();
    container.read(routerProvider)->go(QStringLiteral("/homePage"));
    // Waits longer than the other shots, as these figures are worked out from stored orders
    // instead of being handed over ready.
    settle(1400);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return Gallery::save(view, path);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = Gallery::outputFolder(argc, argv);
    const QSize phone{390, 844};
    const QSize desktop{1280, 800};
    // The position in this list is the tab index given to shoot; the word only goes into the file
    // name. If the page's tabs change order, this list has to follow or the pictures get the wrong
    // names.
    const QStringList tabs{"sales", "products", "finance", "stock", "purchase"};
    bool ok = true;
    for (const auto &[size, name] : {std::pair{phone, "phone"}, std::pair{desktop, "desktop"}}) {
        // Applied anew for each size because the loop body ends in the dark theme; without it the
        // desktop pictures would come out dark.
        AppTheme::light().apply();
        for (int i = 0; i < tabs.size(); ++i)
            ok &= shoot("/reportPage", i, false, size,
                        folder + QStringLiteral("/report_%1_%2.png").arg(name, tabs[i]));
        // The third argument picks the loading state, so the sample figures are built but never
        // shown.
        ok &= shoot("/reportPage", 0, true, size,
                    folder + QStringLiteral("/report_%1_loading.png").arg(name));
        ok &= shoot("/reportPage", 0, false, size,
                    folder + QStringLiteral("/report_%1_sales_payments.png").arg(name),
                    QStringLiteral("Metode Pembayaran"));
        ok &= shoot("/homePage", 0, false, size, folder + QStringLiteral("/home_%1.png").arg(name));
        ok &= shoot("/homePage", 0, false, size,
                    folder + QStringLiteral("/home_%1_payments.png").arg(name),
                    QStringLiteral("Metode Pembayaran"));
        ok &= shoot("/homePage", 0, true, size,
                    folder + QStringLiteral("/home_%1_skeleton.png").arg(name));
        // Thirty days give the longer trend and the month range, and the text scrolls the chart's
        // heading into view.
        ok &= shoot("/homePage", 0, false, size,
                    folder + QStringLiteral("/home_%1_month.png").arg(name),
                    QStringLiteral("Tren Penjualan"),
                    Extra{.days = 30, .period = std::nullopt, .exportSheet = false});
        ok &= shoot("/reportPage", 0, false, size,
                    folder + QStringLiteral("/report_%1_this_month.png").arg(name), {},
                    Extra{.days = 7, .period = ReportPreset::ThisMonth, .exportSheet = false});
        ok &= shoot("/reportPage", 0, false, size,
                    folder + QStringLiteral("/report_%1_export_sheet.png").arg(name), {},
                    Extra{.days = 7, .period = std::nullopt, .exportSheet = true});
        ok &= shootOfflineBranchHome(
            size, folder + QStringLiteral("/home_%1_offline_branch.png").arg(name));
        // Comes last in the loop body, so that one picture is dark and the ones before it are
        // light.
        AppTheme::dark().apply();
        ok &= shoot("/reportPage", 0, false, size,
                    folder + QStringLiteral("/report_%1_sales_dark.png").arg(name));
    }
    QFile pdf(folder + QStringLiteral("/report.pdf"));
    if (pdf.open(QIODevice::WriteOnly))
        pdf.write(ReportPdfService::build(
            "Kedai Kopi Senja",
            ReportPeriod::of(ReportPreset::Custom, QDateTime(QDate(2025, 3, 1), QTime()),
                             QDateTime(QDate(2025, 3, 7), QTime())),
            sampleSales(), sampleStock(),
            Reports::FinanceReport{2150000, 2400000, 350000, 950000, 9750000},
            Reports::PurchaseReport{1850000, 5, {{"CV Sumber Rejeki", 3, 1200000}}}, true));
    return ok ? 0 : 1;
}

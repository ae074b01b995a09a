/*
 * Exercises the report page together with its export action: which tabs a role gets, when the
 * branch gate opens, how the period bar words its dates and how an export fails. PageHost joins
 * provider overrides, a recording PDF sharer and a real window. A test first sets role, branches
 * or sales on it, then calls open(), and afterwards pushes new provider states and reads the
 * page's reaction. Tests that depend on today's date pin the clock before building the host.
 */
#include "application/branches/branch_providers.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_tab_bar.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/reports/report_period_provider.h"
#include "ui/reports/report_page.h"
#include "ui/reports/report_tab_frame.h"
#include "ui/reports/report_tabs.h"
#include "ui/reports/sales_tab.h"
#include "application/services/pdf/pdf_output_providers.h"
#include "application/reports/report_fixture.h"
#include "support/wait.h"
#include "support/window_fit.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The two sizes fall on either side of the period bar's layout switch: at kDesktop it shows chips,
// at kPhone a single field.
const QSize kPhone{390, 844};
const QSize kDesktop{1280, 800};

// Records what it is handed and reports success, so a test can tell from an empty shared that no
// PDF reached the sharer.
class FakeSharer final : public PdfSharer
{
public:
    bool share(const QByteArray &pdf, const QString &fileName) override
    {
        shared = pdf;
        name = fileName;
        return true;
    }
    QByteArray shared;
    QString name;
};

// The report container with a staff gate the test drives.
struct PageHost : ReportContainer
{
    // Members are initialised before this body runs, so branches and sharer already hold their
    // defaults when the overrides are registered.
    PageHost()
    {
        // Tests assign another notifier to branches before open() and count on the page seeing
        // that one.
        slot(accessibleBranchesProvider, branches);
        // The lambda reads branch each time the provider is computed. After changing branch on an
        // open page, a test must invalidate the provider to have it read again.
        container.overrideWith<std::optional<QString>>(operationalBranchProvider,
                                                       [this](ProviderRef &) { return branch; });
        // The override holds its own shared_ptr to the same FakeSharer, so assigning a new object
        // to sharer later would not reach the container.
        container.overrideWithValue<std::shared_ptr<PdfSharer>>(pdfSharerProvider, sharer);
    }

    // Call it once, after role and the notifiers are set. The action comes first because the page
    // takes it as an argument. The layout makes both children of window, which is destroyed before
    // the base's container, so the widgets go while their providers still exist.
    ReportPage *open(QSize size)
    {
        window.resize(size);
        action = new ReportExportAction(container);
        page = new ReportPage(container, action);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(action);
        layout->addWidget(page);
        window.show();
        return page;
    }

    // Needs open() first, since page is null until then. The texts come back in tab order, which
    // lets a test pick an index from the list it compared.
    QStringList tabs() const
    {
        QStringList out;
        for (int i = 0; i < page->tabBar()->count(); ++i)
            out << page->tabBar()->tabText(i);
        return out;
    }

    std::shared_ptr<FutureNotifier<QList<Branch>>> branches =
        settled(QList<Branch>{{QStringLiteral("b1"), QStringLiteral("Pusat"), std::nullopt}});
    // An empty optional stands for a branch that has not been chosen yet.
    std::optional<QString> branch = QStringLiteral("b1");
    std::shared_ptr<FakeSharer> sharer = std::make_shared<FakeSharer>();
    QWidget window;
    ReportExportAction *action = nullptr;
    ReportPage *page = nullptr;
};

} // namespace

// A cashier gets two of the five tabs an admin gets. Switching tabs has to destroy the tab that is
// left and build the one that is entered.
TEST(ReportPageTest, TabsFollowTheRoleAndOnlyTheShownTabIsBuilt)
{
    PageHost kasir;
    kasir.role = StaffRole::Kasir;
    kasir.open(kDesktop);
    EXPECT_EQ(kasir.tabs(), (QStringList{"Penjualan", "Stok"}));
    EXPECT_EQ(kasir.page->tabBar()->objectName(), QStringLiteral("report-section-tabs"));
    // The kit's tabs, lined up from the start edge.
    const auto *kit = qobject_cast<const BdTabBar *>(kasir.page->tabBar());
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->fit(), BdTabBar::Fit::Start);

    PageHost admin;
    admin.role = StaffRole::Admin;
    admin.open(kDesktop);
    EXPECT_EQ(admin.tabs(), (QStringList{"Penjualan", "Produk", "Keuangan", "Stok", "Pembelian"}));
    ASSERT_NE(qobject_cast<SalesTab *>(admin.page->currentTab()), nullptr);
    // QPointer turns null when its widget is destroyed, where a raw pointer would dangle. No
    // events are processed before the check, so the old tab has to be gone as soon as the index
    // changes.
    QPointer<QWidget> sales = admin.page->currentTab();
    // Index 2 counts from zero and is "Keuangan" in the admin list above.
    admin.page->tabBar()->setCurrentIndex(2);
    EXPECT_NE(qobject_cast<FinanceTab *>(admin.page->currentTab()), nullptr);
    EXPECT_TRUE(sales.isNull());
    // Also rules out a second SalesTab left somewhere else under the page.
    EXPECT_EQ(admin.page->findChildren<SalesTab *>().size(), 0);
}

// Walks one admin page through the gate's states: Loading while branches or the choice are
// missing, NoBranch for an empty or failed list, Open once both are there.
TEST(ReportPageTest, StaffWaitForTheirBranch)
{
    PageHost admin;
    admin.role = StaffRole::Admin;
    // A notifier without a value keeps the branch list pending. It has to be swapped in before
    // open().
    admin.branches = std::make_shared<FutureNotifier<QList<Branch>>>();
    admin.open(kDesktop);
    EXPECT_EQ(admin.page->gate(), ReportPage::Gate::Loading);
    // The export action stays hidden while the gate is closed, and no tab is built.
    EXPECT_FALSE(admin.action->isVisible());
    EXPECT_EQ(admin.page->currentTab(), nullptr);

    // Branches known but none chosen yet: still waiting.
    admin.branch.reset();
    admin.container.invalidate(operationalBranchProvider);
    admin.answer(accessibleBranchesProvider, admin.branches,
                 AsyncValue<QList<Branch>>::data({{"b1", "Pusat", std::nullopt}}));
    EXPECT_EQ(admin.page->gate(), ReportPage::Gate::Loading);

    admin.answer(accessibleBranchesProvider, admin.branches, AsyncValue<QList<Branch>>::data({}));
    EXPECT_EQ(admin.page->gate(), ReportPage::Gate::NoBranch);

    // A failed branch list ends in the same state as an empty one, not in Loading.
    admin.answer(
        accessibleBranchesProvider, admin.branches,
        AsyncValue<QList<Branch>>::failure(std::make_exception_ptr(std::runtime_error("offline"))));
    EXPECT_EQ(admin.page->gate(), ReportPage::Gate::NoBranch);

    // NoBranch is not final: a chosen branch and a filled list open the page without rebuilding
    // it.
    admin.branch = QStringLiteral("b1");
    admin.container.invalidate(operationalBranchProvider);
    admin.answer(accessibleBranchesProvider, admin.branches,
                 AsyncValue<QList<Branch>>::data({{"b1", "Pusat", std::nullopt}}));
    EXPECT_EQ(admin.page->gate(), ReportPage::Gate::Open);
    EXPECT_NE(admin.page->currentTab(), nullptr);

    // With the role left at the fixture's default, the gate opens although the branch list is
    // still pending.
    PageHost owner;
    owner.branches = std::make_shared<FutureNotifier<QList<Branch>>>();
    owner.open(kDesktop);
    EXPECT_EQ(owner.page->gate(), ReportPage::Gate::Open);
}

TEST(ReportPageTest, CaptionShowsTheDatesOfThePeriod)
{
    // Declared before the host so that the period is worked out against 18 March 2025 and the
    // clock stays fixed until the host is gone.
    const ScopedFixedClock clock(DateX::toUnix(QDateTime(QDate(2025, 3, 18), QTime(10, 0))));
    PageHost host;
    host.open(kDesktop);
    ReportPeriodBar *bar = host.page->periodBar();
    EXPECT_TRUE(bar->showsChips());
    // The starting period is a single day, so the caption gives one date instead of a range.
    EXPECT_EQ(bar->caption(), QStringLiteral("18/03/2025  •  dibandingkan periode sebelumnya"));
    // The month runs up to today, so it ends on 18/03 and not on 31/03.
    bar->choose(ReportPreset::ThisMonth);
    EXPECT_EQ(bar->caption(),
              QStringLiteral("01/03/2025 – 18/03/2025  •  dibandingkan periode sebelumnya"));
    // A custom period that starts and ends on the same day is worded like a single day, in the
    // caption and, with hyphens for slashes, in the file name.
    host.container.read(reportPeriodProvider)
        ->set(ReportPeriod::of(ReportPreset::Custom, QDateTime(QDate(2025, 3, 5), QTime()),
                               QDateTime(QDate(2025, 3, 5), QTime())));
    EXPECT_TRUE(bar->caption().startsWith(QStringLiteral("05/03/2025  •")));
    EXPECT_EQ(ReportExportAction::fileNameOf(host.container.read(reportPeriodProvider)->state()),
              QStringLiteral("laporan-05-03-2025.pdf"));
}

// The period line of a month on a phone is longer than the window: it ends in an ellipsis, never
// cut at the window's edge; on a desktop it shows whole.
TEST(ReportPageTest, PeriodLineEndsWholeOrWithAnEllipsis)
{
    const ScopedFixedClock clock(DateX::toUnix(QDateTime(QDate(2025, 3, 18), QTime(10, 0))));
    for (const QSize size : {kPhone, kDesktop}) {
        SCOPED_TRACE(size.width());
        PageHost host;
        host.open(size);
        // Elision depends on real widths, so the window has to be laid out before any text is
        // measured.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
        ReportPeriodBar *bar = host.page->periodBar();
        bar->choose(ReportPreset::ThisMonth);
        // Lets the layout settle after the longer caption is set.
        QApplication::processEvents();
        // The widget is found by its full caption, then shownLine gives the text as it is
        // displayed, which may be shorter.
        const QWidget *caption = textWidgetOf(bar, bar->caption());
        ASSERT_NE(caption, nullptr);
        const QString line = shownLine(caption);
        if (size == kPhone) {
            // Both dates must survive the shortening; only the comparison note after the bullet
            // may be cut.
            EXPECT_TRUE(line.startsWith(QStringLiteral("01/03/2025 – 18/03/2025  •  ")));
            EXPECT_TRUE(line.endsWith(QStringLiteral("…"))) << line.toStdString();
        } else {
            EXPECT_EQ(line, bar->caption());
        }
    }
}

TEST(ReportPageTest, PhoneFieldNamesThePresetAndChoosingItAgainReloads)
{
    PageHost host;
    // Counts how often the sales provider is computed, which is how the test sees a reload.
    int reads = 0;
    host.container.overrideWith<std::shared_ptr<FutureNotifier<Reports::SalesReport>>>(
        reportSalesProvider, [&](ProviderRef &) {
            ++reads;
            return host.sales;
        });
    host.open(kPhone);
    ReportPeriodBar *bar = host.page->periodBar();
    EXPECT_FALSE(bar->showsChips());
    EXPECT_EQ(bar->fieldLabel(), QStringLiteral("Hari ini"));
    // Taken after open(), so reads made while the page was built do not count.
    const int before = reads;
    // Today is already selected, so the period does not change, yet exactly one more read must
    // follow.
    bar->choose(ReportPreset::Today);
    EXPECT_EQ(reads, before + 1);
    host.container.read(reportPeriodProvider)
        ->set(ReportPeriod::of(ReportPreset::Custom, QDateTime(QDate(2025, 3, 1), QTime()),
                               QDateTime(QDate(2025, 3, 3), QTime())));
    EXPECT_EQ(bar->fieldLabel(), QStringLiteral("Kustom"));
    EXPECT_TRUE(bar->caption().startsWith(QStringLiteral("01/03/2025 – 03/03/2025")));
}

// Keeps an export waiting on its data, fails that data, and expects the action to become usable
// again with a message and no file.
TEST(ReportPageTest, ExportIsDisabledWhileBusyAndRecoversFromAFailure)
{
    PageHost host;
    // Pending sales hold the export in its busy state until the test answers.
    host.sales = std::make_shared<FutureNotifier<Reports::SalesReport>>();
    host.open(kDesktop);
    host.action->exportPdf(true);
    EXPECT_TRUE(host.action->isBusy());
    EXPECT_TRUE(host.action->tabletAction()->isBusy());
    host.answer(reportSalesProvider, host.sales,
                AsyncValue<Reports::SalesReport>::failure(
                    std::make_exception_ptr(AppException(QStringLiteral("tidak terbaca")))));
    // Busy is cleared some time after the failure arrives, so the test polls instead of checking
    // at once.
    ASSERT_TRUE(waitUntil([&] { return !host.action->isBusy(); }));
    BdSnackbar *snack = BdSnackbar::shownOn(host.action);
    ASSERT_NE(snack, nullptr);
    // The user sees the general export message, not the exception's own text.
    EXPECT_EQ(snack->message(), QStringLiteral("Gagal membuat laporan PDF"));
    EXPECT_TRUE(host.sharer->shared.isEmpty());
}

/*
 * Drives the transactions page against orders inserted into the fixture's database and checks that
 * the filter, the list and the widgets agree. The provider container is the shared state: tests
 * change the filter through the tx functions or by typing, the widgets follow it, and `filter()`
 * reads the result back. The page tests freeze the clock, build `Page`, insert orders and then
 * call `show()`, so that the first load already finds the rows. Filter changes are checked at
 * once, while list contents and loaded options are waited for.
 */
#include "ui/transactions/transactions_page.h"

#include "application/finance/finance_fixture.h"
#include "foundation/models/staff_role.h"
#include "application/core/pagination/paged_list_model.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/setting_dao.h"
#include "data/local/daos/stock_dao.h"
#include "application/transactions/transaction_providers.h"
#include "application/transactions/tx_filter_actions.h"
#include "ui/transactions/widgets/transactions_filter_bar.h"
#include "ui/transactions/widgets/transactions_filter_mobile.h"
#include "ui/transactions/widgets/tx_status_badge.h"
#include "support/wait.h"

#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The history of this device (10 March 2025) shown by a page at a phone or desktop size.
struct Page : FinanceFixture
{
    // The overrides come before anything is read from the container; the page is built later, in
    // `show()`. With no connection, no cloud reader and no recovery sync, the rows can only come
    // from the DAOs over `db`.
    explicit Page(QSize size)
    {
        AppTheme::light().apply();
        container.overrideWithValue(isOnlineProvider, false);
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, recorder);
        container.overrideWithValue(orderQueryDaoProvider, std::make_shared<OrderQueryDao>(db));
        container.overrideWithValue(orderDaoProvider, std::make_shared<OrderDao>(db));
        container.overrideWithValue(stockDaoProvider, std::make_shared<StockDao>(db));
        container.overrideWithValue(statementDaoProvider, std::make_shared<StatementDao>(db));
        container.overrideWithValue(productionDaoProvider, std::make_shared<ProductionDao>(db));
        container.overrideWithValue(settingDaoProvider, std::make_shared<SettingDao>(db));
        container.overrideWithValue<std::shared_ptr<SyncService>>(loyaltyRecoverySyncProvider,
                                                                  nullptr);
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, nullptr);
        container.overrideWithValue(effectiveRoleProvider, StaffRole::Owner);
        // The only payment method. Together with the "Semua" entry it makes the two items the
        // desktop test waits for.
        sql("INSERT INTO setting_payment_methods (name, label, type, status)"
            " VALUES ('cash', 'Tunai', 'cash', 'active')");
        // Sized before the page exists, because the width decides the layout: 1280 gives the
        // tablet layout, 390 the phone one.
        window.resize(size);
        layout = new QVBoxLayout(&window);
    }

    // Inserts one cash order with a total of 1000. A larger n is older, as `created_at` is `Now -
    // n`, and n also keeps ids and numbers apart: `order(3)` stores o3 and SO-3.
    void order(int n, const char *status = "Completed")
    {
        sql("INSERT INTO orders (id, number, status, subtotal, total, payment_method, created_at)"
            " VALUES (?, ?, ?, 1000, 1000, 'cash', ?)",
            {QStringLiteral("o%1").arg(n), QStringLiteral("SO-%1").arg(n), status, Now - n});
    }

    // Waits for the first load to leave Loading, whatever mode follows. A timeout is recorded as a
    // failure but still returns the page. The window's layout takes the page as a child, so
    // callers must not delete it.
    TransactionsPage *show()
    {
        page = new TransactionsPage(container);
        layout->addWidget(page);
        window.show();
        EXPECT_TRUE(waitUntil([&] {
            return page->asyncView() && page->asyncView()->mode() != BdAsyncView::Mode::Loading;
        }));
        return page;
    }

    // Returns a copy of the current filter, so it must be called again after each change.
    TxFilter filter() { return container.read(txFilterProvider)->state(); }

    // Declared before `window` so that it is destroyed after it: the page dies with the window
    // while its container is still alive.
    ProviderContainer container;
    QWidget window;
    QVBoxLayout *layout = nullptr;
    TransactionsPage *page = nullptr;
};

} // namespace

TEST(TransactionsPageTest, BadgesNameAndColourEachStatus)
{
    AppTheme::light().apply();
    // Read after the theme is applied, because the last case expects the colours of the current
    // theme.
    const AppColorScheme &colors = AppTheme::current().colors;
    // A missing status is styled like a completed one. A status with no style of its own keeps its
    // raw text in neutral theme colours, as "Incoming" shows.
    const struct
    {
        const char *name;
        std::optional<QString> status;
        TxBadgeStyle style;
    } cases[] = {
        {"completed", "Completed", {"Selesai", 0xFF16B070, 0xFFE7F7EF}},
        {"held", "Saved", {"Pending", 0xFFCC8E30, 0xFFFBF1DF}},
        {"void", "Void", {"Dibatalkan", 0xFFD1436D, 0xFFFBE7EC}},
        {"no status", std::nullopt, {"Selesai", 0xFF16B070, 0xFFE7F7EF}},
        {"other",
         "Incoming",
         {"Incoming", colors.onSurfaceVariant, colors.surfaceContainerHighest}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TxStatusBadge::styleOf(c.status), c.style);
    }
}

TEST(TransactionsPageTest, DesktopSidebarDrivesTheFilterAndTheTableListsIt)
{
    // Must outlive the page: the period filters are relative to the current time, and the orders
    // are placed just before `Now`.
    ScopedFixedClock clock(FinanceFixture::Now);
    Page p(QSize(1280, 800));
    p.order(1);
    p.order(2);
    p.order(3, "Void");
    TransactionsPage *page = p.show();
    ASSERT_TRUE(page->isTabletLayout());
    ASSERT_TRUE(page->sidebar());
    // Three orders are stored but two are listed: the starting status filter leaves the void one
    // out.
    EXPECT_EQ(page->model()->rowCount(), 2);
    // The cast is unchecked and relies on the tablet layout asserted above.
    auto *sidebar = static_cast<TransactionsFilterSidebar *>(page->sidebar());
    EXPECT_TRUE(sidebar->search()->text().isEmpty());

    BdSelect *payment = sidebar->select(TxFilterField::Payment);
    // The payment methods arrive after the page is shown. The assertion also protects `first()`
    // and `last()`, which need a list that isn't empty.
    ASSERT_TRUE(waitUntil([&] { return payment->items().size() == 2; }));
    EXPECT_EQ(payment->items().first().text, "Semua");
    EXPECT_EQ(payment->items().last().text, "Tunai");

    // A custom range names the custom entry and selects it; a preset brings the name back.
    txSetFilter(p.container, txCustomRangeFilter(p.filter(), QDate(2025, 3, 3), QDate(2025, 3, 5)));
    BdSelect *period = sidebar->select(TxFilterField::Period);
    EXPECT_EQ(period->value().toString(), TransactionsFilterSidebar::customKey);
    EXPECT_EQ(period->shownText(), "03/03/2025 – 05/03/2025");
    txApplyPreset(p.container, p.filter(), "Hari ini");
    EXPECT_EQ(period->items().last().text, "Tanggal kustom…");
    EXPECT_EQ(period->value().toString(), "Hari ini");

    // Status "Semua" and an order type, then "Semua tipe" clears it.
    sidebar->select(TxFilterField::Status)->setValue(int(TxStatusFilter::All));
    // The period is still "Hari ini", and all three orders lie within it, so admitting every
    // status raises the count from 2 to 3.
    txApplyOption(p.container, TxFilterField::Status, int(TxStatusFilter::All),
                  TransactionsFilterSidebar::customKey, {});
    EXPECT_TRUE(waitUntil([&] { return page->model()->rowCount() == 3; }));
    txApplyOption(p.container, TxFilterField::OrderType, int(OrderType::Delivery),
                  TransactionsFilterSidebar::customKey, {});
    EXPECT_EQ(p.filter().orderType, OrderType::Delivery);
    // -1 stands for no order type and turns Delivery back into an empty optional.
    txApplyOption(p.container, TxFilterField::OrderType, -1, TransactionsFilterSidebar::customKey,
                  {});
    EXPECT_EQ(p.filter().orderType, std::nullopt);

    // Search applies on every keystroke, untrimmed; no match shows the empty state.
    QTest::keyClicks(sidebar->search()->findChild<QLineEdit *>(), "zz ");
    EXPECT_EQ(p.filter().search, "zz ");
    ASSERT_TRUE(waitUntil([&] { return page->emptyState()->isVisible(); }));
    EXPECT_TRUE(page->emptyState()->findChild<QLabel *>() != nullptr);
}

TEST(TransactionsPageTest, PhoneHeaderAndDrawerFollowTheFilter)
{
    ScopedFixedClock clock(FinanceFixture::Now);
    Page p(QSize(390, 844));
    p.order(1);
    // The header reads the filter's search once, when it is built.
    p.container.listen<std::shared_ptr<ValueNotifier<TxFilter>>>(txFilterProvider, nullptr,
                                                                 [](const auto &) {});
    // "SO" matches the number SO-1, so the single order stays listed under this search.
    txSetFilter(p.container, p.filter().copyWith({.search = "SO"}));
    TransactionsPage *page = p.show();
    ASSERT_FALSE(page->isTabletLayout());
    auto *header = static_cast<TransactionsMobileHeader *>(page->mobileHeader());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->search()->text(), "SO");
    EXPECT_EQ(header->periodText(), "Bulan ini");
    EXPECT_EQ(page->model()->rowCount(), 1);
    // Unlike the search text, the period text keeps following the filter after the header is
    // built.
    txSetFilter(p.container, txCustomRangeFilter(p.filter(), QDate(2025, 3, 3), QDate(2025, 3, 5)));
    EXPECT_EQ(header->periodText(), "03/03/2025 – 05/03/2025");

    // Built after the custom range was set, so its period section opens on the custom entry.
    TransactionsFilterDrawer drawer(p.container, {});
    BdRadioGroup *payment = drawer.section(TxFilterField::Payment);
    // Row 1 exists only once the payment methods have loaded. Row 0 is the selected one because no
    // method was chosen.
    ASSERT_TRUE(waitUntil([&] { return payment->row(1) != nullptr; }));
    EXPECT_EQ(payment->value().toString(), QString());
    EXPECT_TRUE(payment->isRowSelected(0));
    EXPECT_EQ(drawer.section(TxFilterField::Period)->value().toString(),
              TransactionsFilterDrawer::customKey);
}

TEST(TransactionsPageTest, AnExportHoldsTheActionBusyInBothLayoutsUntilItsMessage)
{
    ScopedFixedClock clock(FinanceFixture::Now);
    // Declared before `Page`, so the directory is removed only after the window and its widgets
    // are gone.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    // Test mode would send the standard paths to Qt's own test directories. Switched off, they
    // resolve under the temporary HOME set above.
    QStandardPaths::setTestModeEnabled(false);
    Page p(QSize(1280, 800));
    p.order(1);
    p.container.listen<std::shared_ptr<ValueNotifier<TxFilter>>>(txFilterProvider, nullptr,
                                                                 [](const auto &) {});
    // No page is shown here: the action stands alone in the window, which owns it through the
    // layout.
    auto *action = new TxExportAction(p.container);
    p.layout->addWidget(action);
    p.window.show();
    action->exportPdf(true);
    // Busy is set before `exportPdf` returns, so these three checks need no wait. The tablet
    // action and the phone button both reflect the state of this one action.
    EXPECT_TRUE(action->isBusy());
    EXPECT_TRUE(action->tabletAction()->isBusy());
    EXPECT_FALSE(action->phoneButton()->isEnabled());
    // Spins the event loop for up to 20 seconds while the export runs. The phone button must be
    // usable again as soon as busy ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !action->isBusy(); }, 20000));
    EXPECT_TRUE(action->phoneButton()->isEnabled());
    // The outcome's text is covered by the export's own tests; here it only has to show.
    EXPECT_TRUE(BdSnackbar::shownOn(action));
}

// A sale made at the till shows in the open order history, its list and its summary, with no
// refresh by hand, in both modes: in pro the sale commits on this device first and the cloud's
// copy follows through the sync queue.

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/core/pagination/paged_list_model.h"
#include "application/core/sync/sync_service_providers.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/checkout/order_completed_page.h"
#include "ui/pos/retail_payment_panel.h"
#include "ui/transactions/transactions_page.h"
#include "ui/transactions/widgets/transactions_filter_bar.h"
#include "support/fake_sync_recorder.h"
#include "support/wait.h"
#include "ui/checkout/payment_fixture.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps two windows open on one container: the history under test and the till that makes the
// sales. Nothing here tells the history to reload, so a changed row or total can only come from
// its own watching of the data.
class OrderHistoryFollowsSalesTest : public PaymentFixture,
                                     public ::testing::WithParamInterface<AppMode>
{
protected:
    void SetUp() override
    {
        PaymentFixture::SetUp();
        if (GetParam() == AppMode::Pro) {
            // The overrides are set before the mode changes and before either window is built, so
            // no widget starts out on the real sync services. In Lite the recorder exists but is
            // not plugged in.
            container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider,
                                                                       recorder);
            container.overrideWithValue<std::shared_ptr<SyncService>>(loyaltyRecoverySyncProvider,
                                                                      nullptr);
            setMode(AppMode::Pro);
        }
        historyWindow.resize(1280, 800);
        auto *layout = new QVBoxLayout(&historyWindow);
        // The layout hands the page to historyWindow, which deletes it; the history member is just
        // a pointer to it.
        history = new TransactionsPage(container);
        layout->addWidget(history);
        historyWindow.show();
        till = std::make_unique<AppRouterView>(container);
        till->resize(1280, 800);
        till->show();
    }

    // The rows listed and the summary's count, as the history shows them.
    QString shownHistory()
    {
        const auto *summary = history->findChild<TxSummarySidebar *>();
        // Gives one line such as "2 rows, 2 transaksi Rp20.250", so list and summary are compared
        // together. A missing summary becomes text in the failure message, not a null access.
        return QStringLiteral("%1 rows, %2 %3")
            .arg(history->model()->rowCount())
            .arg(summary ? summary->countText() : QStringLiteral("<no summary>"),
                 summary ? summary->totalText() : QString());
    }

    bool historyShows(const QString &expected)
    {
        const bool same = waitUntil([&] { return shownHistory() == expected; });
        // Reads the text again after the wait, so a timeout prints what the history last showed.
        // The returned flag lets a caller stop the test with ASSERT.
        EXPECT_EQ(shownHistory().toStdString(), expected.toStdString());
        return same;
    }

    std::shared_ptr<FakeSyncRecorder> recorder =
        std::make_shared<FakeSyncRecorder>(QStringLiteral("cabang-1"));
    // These members are destroyed before those of the base class, so both windows go while the
    // inherited container still exists.
    QWidget historyWindow;
    TransactionsPage *history = nullptr;
    std::unique_ptr<AppRouterView> till;
};

TEST_P(OrderHistoryFollowsSalesTest, ASaleAtEitherFaceOfTheTillShowsInTheOpenHistory)
{
    // Starting from an empty history ties the later counts and totals to the two sales made here.
    ASSERT_TRUE(historyShows(QStringLiteral("0 rows, 0 transaksi Rp0")));

    // The catalogue face pays on the payment page.
    cart()->addItem(item("kopi", "Kopi", 12500), 1);
    PaymentPage *page = open(*till, QSize(1280, 800));
    ASSERT_NE(page, nullptr);
    // The payment method is chosen after the page opens, so paying has to wait for it.
    ASSERT_TRUE(waitUntil([&] { return page->selectedMethod().has_value(); }));
    page->findChild<BdButton *>(QStringLiteral("exactAmountButton"))->click();
    page->payButton()->click();
    // The completed page shows that the till has finished the sale, before the history is judged.
    ASSERT_TRUE(waitUntil([&] { return till->findChild<OrderCompletedPage *>() != nullptr; }));
    EXPECT_TRUE(historyShows(QStringLiteral("1 rows, 1 transaksi Rp12.500")));

    // The retail face pays in its panel.
    cart()->addItem(item("roti", "Roti", 7750), 1);
    // A third window on the same container, so the panel works on the same cart as the till.
    QWidget retail;
    retail.resize(420, 800);
    auto *layout = new QVBoxLayout(&retail);
    auto *panel = new RetailPaymentPanel(container);
    layout->addWidget(panel);
    retail.show();
    ASSERT_TRUE(waitUntil([&] { return panel->selectedMethod().has_value(); }));
    panel->payExact();
    ASSERT_TRUE(waitUntil([&] { return panel->processButton()->isEnabled(); }));
    panel->process();
    // Waits for the cart to empty and for the panel to be idle, so the sale is over before the
    // local window is destroyed. The total then grows from 12.500 by 7.750 to 20.250.
    ASSERT_TRUE(waitUntil([&] { return cart()->state().isEmpty() && !panel->isBusy(); }));
    EXPECT_TRUE(historyShows(QStringLiteral("2 rows, 2 transaksi Rp20.250")));

    if (GetParam() == AppMode::Pro) {
        // Both sales went to the sync queue as checkouts.
        int checkouts = 0;
        // Calls without a checkout id add nothing, so other queued changes do not disturb the
        // count of two.
        for (const FakeSyncRecorder::Call &call : recorder->calls())
            checkouts += call.checkoutId.has_value() ? 1 : 0;
        EXPECT_EQ(checkouts, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, OrderHistoryFollowsSalesTest,
                         ::testing::Values(AppMode::Lite, AppMode::Pro),
                         [](const ::testing::TestParamInfo<AppMode> &info) {
                             // The returned text becomes part of the test's name, so it has to be
                             // unique and free of spaces.
                             return info.param == AppMode::Pro ? std::string("Pro")
                                                               : std::string("Lite");
                         });

} // namespace

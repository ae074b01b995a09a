// A Pro shop's cashier sells from the phone catalogue of the running application against the
// local cloud server: the catalogue reads the cloud, the cart holds the device's own ids. The
// shop is this test's own, so its catalogue is the sample one whatever other tests add to
// theirs meanwhile (rows are tapped by their place in it). Skipped
// unless the server runs (BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS, see
// scripts/cloud-peer).

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/pagination/paged_list_model.h"
#include "application/core/sync/sync_service_providers.h"
#include "data/sync/mirror_activity.h"
#include "application/sale/cart_notifier.h"
#include "ui/checkout/order_completed_page.h"
#include "ui/checkout/payment_page.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/pos/pos_catalog_view.h"
#include "ui/pos/pos_page.h"
#include "support/app_peer_session.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct BadgeWindow
{
    const char *name;
    QSize size;
};

void PrintTo(const BadgeWindow &window, std::ostream *out)
{
    *out << window.name;
}

class ProCatalogueBadgesPeerTest : public AppPeerTest<BadgeWindow>
{
protected:
    [[nodiscard]] ProviderContainer &container() const { return session->container(); }

    // The catalogue of the cashier page once it lists products.
    [[nodiscard]] PosProductGrid *catalogue() const
    {
        PosProductGrid *grid = nullptr;
        (void)waitUntil(
            [&] {
                auto *page = session->root->findChild<PosPage *>();
                grid = page ? page->grid() : nullptr;
                return grid && grid->isVisible() && grid->list()->rows()->rowCount() > 2;
            },
            30000);
        return grid;
    }

    // Nothing runs on a worker and no mirror is busy for a while: the list stays as it is
    // while a tap lands on it.
    [[nodiscard]] bool settles() const
    {
        QElapsedTimer still;
        still.start();
        return waitUntil(
            [&] {
                const bool busy = QThreadPool::globalInstance()->activeThreadCount() > 0
                                  || session->container().read(mirrorActivityProvider)->isBusy();
                if (busy)
                    still.restart();
                return still.elapsed() >= 1000;
            },
            60000);
    }

    static const PagedListModel<ProductListItem> &rowsOf(PosProductGrid *grid)
    {
        return *dynamic_cast<PagedListModel<ProductListItem> *>(grid->list()->rows());
    }

    // Taps row `index` and answers the count its badge shows once the cart has changed (the
    // list may read its rows again meanwhile).
    qint64 tapAndRead(PosProductGrid *grid, int index)
    {
        EXPECT_TRUE(settles());
        const qint64 before = container().read(cartProvider)->state().itemCount();
        const QString tapped = rowsOf(grid).row(index).id;
        const QRect cell = grid->list()->visualRect(grid->list()->viewIndexOfRow(index));
        QTest::mouseClick(grid->list()->viewport(), Qt::LeftButton, {}, cell.center());
        // The first add may wait for the stock mirror of a fresh sign-in.
        EXPECT_TRUE(waitUntil(
            [&] { return container().read(cartProvider)->state().itemCount() == before + 1; },
            30000));
        qint64 shown = -1;
        EXPECT_TRUE(waitUntil([&] {
            const PagedListModel<ProductListItem> &rows = rowsOf(grid);
            for (int r = 0; r < rows.rowCount(); ++r) {
                if (rows.row(r).id == tapped) {
                    shown = grid->findChild<PosProductDelegate *>()->inCartOf(rows.row(r));
                    return true;
                }
            }
            return false;
        }));
        return shown;
    }
};

} // namespace

TEST_P(ProCatalogueBadgesPeerTest, RowsCountWhatTheCartHoldsBeforeAndAfterASale)
{
    ASSERT_TRUE(waitUntil([this] { return session->isAt("/loginPage"); }));
    ASSERT_TRUE(session->submitSignIn(peer->user("catalogueShop", "kasir")));
    ASSERT_TRUE(waitUntil([this] { return session->isAt("/homePage"); }));
    ASSERT_TRUE(waitUntil([this] { return container().read(appModeProvider) == AppMode::Pro; }));
    session->router().push(QStringLiteral("/pOSPage"));
    PosProductGrid *grid = catalogue();
    ASSERT_NE(grid, nullptr);

    EXPECT_EQ(tapAndRead(grid, 1), 1);
    EXPECT_EQ(tapAndRead(grid, 1), 2);

    // Paid on the payment page; "Transaksi Baru" comes back to an empty cart.
    session->router().push(QString::fromLatin1(PaymentPage::route));
    PaymentPage *payment = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        payment = session->root->findChild<PaymentPage *>();
        return payment && payment->selectedMethod().has_value();
    }));
    QTest::keyClicks(payment->paidField()->editor(), QStringLiteral("1000000"));
    payment->process();
    QAbstractButton *again = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            again =
                session->root->findChild<QAbstractButton *>(QStringLiteral("newTransactionAction"));
            return again && again->isVisible();
        },
        30000));
    again->click();
    ASSERT_TRUE(waitUntil([this] { return session->isAt("/pOSPage"); }));
    ASSERT_TRUE(container().read(cartProvider)->state().isEmpty());
    grid = catalogue();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(waitUntil([&] {
        return rowsOf(grid).rowCount() > 2
               && grid->findChild<PosProductDelegate *>()->inCartOf(rowsOf(grid).row(1)) == 0;
    }));

    EXPECT_EQ(tapAndRead(grid, 1), 1);
    EXPECT_EQ(tapAndRead(grid, 2), 1);
}

INSTANTIATE_TEST_SUITE_P(Pro, ProCatalogueBadgesPeerTest,
                         ::testing::Values(BadgeWindow{"Phone", QSize(390, 844)}),
                         appPeerTestName<BadgeWindow>);

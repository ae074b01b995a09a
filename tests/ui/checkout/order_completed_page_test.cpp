/*
 * Opens the completed-order page through the real router and checks the payment summary, the
 * receipt, the top bar's fit and what print and share hand over. SetUp() puts the seeded order and
 * the recording output into the container, open() routes to the page, and shows() waits for the
 * order to load before a test goes further. Expected amounts come from the seed script.
 */
#include "ui/checkout/order_completed_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/core/navigation/sync_status_indicator.h"
#include "ui/checkout/receipt_view.h"
#include "support/pdf_probe.h"
#include "support/signed_in_fixture.h"
#include "support/window_fit.h"
#include "support/wait.h"
#include "ui/checkout/completed_order_seed.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class OrderCompletedPageTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, so the overrides below are added after its own preparation.
        SignedInFixture::SetUp();
        useCompletedOrder(container, output);
    }

    // Opens the page over the selling screen, as the payment page does.
    OrderCompletedPage *open(AppRouterView &view, QSize size, const QString &orderId)
    {
        // Sized before it is shown, so the page is laid out for the tested width from the start.
        view.resize(size);
        view.show();
        AppRouter &router = *container.read(routerProvider);
        // go() lays the selling screen down and push() puts this page on top, which gives the page
        // something to return to.
        router.go(QStringLiteral("/pOSPage"));
        router.push(OrderCompletedPage::locationFor(orderId));
        // Looked up without waiting: the page must exist as soon as push() returns, though its
        // order may still be loading.
        return view.findChild<OrderCompletedPage *>();
    }

    // Needs a visible label with exactly this text; part of a longer one does not count. Labels
    // are collected anew on each try, as loading may replace them.
    bool shows(QWidget *root, const QString &text)
    {
        return waitUntil([&] {
            for (const QLabel *label : root->findChildren<QLabel *>()) {
                if (label->text() == text && label->isVisible())
                    return true;
            }
            return false;
        });
    }

    // Looks once and does not wait, so call shows() first. Hidden buttons with the same label are
    // passed over, and null means none is visible.
    BdButton *button(QWidget *root, const QString &label)
    {
        for (BdButton *candidate : root->findChildren<BdButton *>()) {
            if (candidate->label() == label && candidate->isVisible())
                return candidate;
        }
        return nullptr;
    }

    // GoogleTest builds a new fixture for each test, so the recorded lists start empty.
    std::shared_ptr<RecordingPdfOutput> output = std::make_shared<RecordingPdfOutput>();
};

TEST_F(OrderCompletedPageTest, PhoneShowsThePaymentAndItsReceipt)
{
    AppRouterView view(container);
    OrderCompletedPage *page = open(view, QSize(390, 844), QStringLiteral("o-1"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->orderId(), QStringLiteral("o-1"));
    ASSERT_TRUE(shows(page, QStringLiteral("Pembayaran berhasil")));
    EXPECT_TRUE(shows(page, QStringLiteral("SO-250115001")));
    EXPECT_TRUE(shows(page, QStringLiteral("Rp36.383")));
    EXPECT_TRUE(shows(page, QStringLiteral("Kembalian")));
    // The change: 40000 paid less the total of 36383.
    EXPECT_TRUE(shows(page, QStringLiteral("Rp3.617")));
    // The on-screen receipt: variant on its own line, labels of its own.
    EXPECT_NE(page->findChild<ReceiptView *>(), nullptr);
    // "Jumbo" is the variant of the first line, and "3" adds up the quantities 2 and 1 rather than
    // counting the two lines.
    for (const char *text : {"Jumbo", "Catatan: pedas", "Tunai", "Budi", "Jumlah item", "3"})
        EXPECT_TRUE(shows(page, QString::fromUtf8(text))) << text;
    // Phones carry the two top-bar actions and no back arrow.
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("printOrderAction"))->isVisible());
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("newTransactionAction"))->isVisible());
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("appShellBack")), nullptr);
}

TEST_F(OrderCompletedPageTest, PhoneShowsTheWholeTitleAndEverythingInsideTheWindow)
{
    // Writes still on their way to the cloud put their chip beside the title.
    setMode(AppMode::Pro);
    pending = count(3);
    // The view is built anew for each size, and the trace adds the width to a failure message so
    // the two passes can be told apart.
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        AppRouterView view(container);
        OrderCompletedPage *page = open(view, size, QStringLiteral("o-1"));
        ASSERT_TRUE(shows(page, QStringLiteral("Pembayaran berhasil")));
        // The page has slid into place.
        ASSERT_TRUE(waitUntil([&] {
            // A slide counts for as long as its object exists under the page, whatever its state,
            // so the wait ends when the object is deleted. Measuring earlier could find widgets
            // still outside the window.
            for (const auto *slide : page->findChildren<QPropertyAnimation *>()) {
                if (slide->targetObject() == page && slide->propertyName() == "pos")
                    return false;
            }
            return true;
        }));
        expectInsideWindow(&view);
        const auto *chip = page->findChild<SyncStatusIndicator *>();
        ASSERT_NE(chip, nullptr);
        ASSERT_TRUE(chip->isVisible());
        // The next view opens on the home, not on this page.
        const auto leave = qScopeGuard(
            [this] { container.read(routerProvider)->go(QStringLiteral("/homePage")); });
        // The wide bar has room for the chip's word and count, and the phone checks below don't
        // apply. The guard above still runs on continue, and before the view is destroyed, as
        // locals go in reverse order.
        if (size.width() > 600) {
            EXPECT_EQ(chip->shownText(), QStringLiteral("Sinkron… 3"));
            continue;
        }
        const auto *title = page->findChild<BdElidedLabel *>(QStringLiteral("titleLine"));
        ASSERT_NE(title, nullptr);
        // The title and the text button stay whole; the chip keeps its count, not its word.
        EXPECT_EQ(title->linesAt(title->width()), QStringList{QStringLiteral("Transaksi Selesai")});
        const auto *print = page->findChild<BdTopBarAction *>(QStringLiteral("printOrderAction"));
        ASSERT_NE(print, nullptr);
        EXPECT_EQ(print->shownLabel(), QStringLiteral("Cetak Order"));
        EXPECT_EQ(chip->shownText(), QStringLiteral("3"));
        // Guards against a chip squeezed below the width its shortened text asks for.
        EXPECT_GE(chip->width(), chip->sizeHint().width());
    }
}

TEST_F(OrderCompletedPageTest, PrintAndShareHandOverTheReceipt)
{
    AppRouterView view(container);
    OrderCompletedPage *page = open(view, QSize(390, 844), QStringLiteral("o-1"));
    ASSERT_TRUE(shows(page, QStringLiteral("Pembayaran berhasil")));

    QTest::mouseClick(button(page, QStringLiteral("Cetak Nota")), Qt::LeftButton);
    // The PDF reaches the recorder some time after the click, so the count is polled before
    // first() is read.
    ASSERT_TRUE(waitUntil([&] { return output->printed.size() == 1; }));
    const QStringList printed = PdfProbe::textLines(output->printed.first());
    EXPECT_TRUE(printed.contains(QStringLiteral("Kedai Brindo")));
    // The printed total has no "Rp", unlike the one on the page.
    EXPECT_TRUE(printed.contains(QStringLiteral("TOTAL 36.383")));

    QTest::mouseClick(button(page, QStringLiteral("Bagikan")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return output->shared.size() == 1; }));
    // The file name is built from the order's number, not its id "o-1".
    EXPECT_EQ(output->sharedNames, QStringList{QStringLiteral("Struk-SO-250115001.pdf")});
    // Both carry the same receipt: no logo is set, so print and share agree.
    EXPECT_EQ(output->shared.first(), output->printed.first());

    // Set only after one good print and share. From here print() throws, and the page must turn
    // the exception into a message that ends with its text.
    output->failWith = QStringLiteral("Printer mati");
    QTest::mouseClick(button(page, QStringLiteral("Cetak Nota")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return BdSnackbar::shownOn(page) != nullptr; }));
    EXPECT_EQ(BdSnackbar::shownOn(page)->message(),
              QStringLiteral("Gagal mencetak nota: Printer mati"));
}

TEST_F(OrderCompletedPageTest, NewTransactionReturnsToTheSellingScreen)
{
    AppRouterView view(container);
    OrderCompletedPage *page = open(view, QSize(390, 844), QStringLiteral("o-1"));
    ASSERT_TRUE(shows(page, QStringLiteral("Pembayaran berhasil")));
    // Found by object name as a plain widget, then cast, because click() belongs to
    // QAbstractButton.
    auto *action = qobject_cast<QAbstractButton *>(
        page->findChild<QWidget *>(QStringLiteral("newTransactionAction")));
    ASSERT_NE(action, nullptr);
    action->click();
    // Comparing the whole stack also catches a second selling screen pushed over the first.
    EXPECT_EQ(container.read(routerProvider)->stack(), QStringList{QStringLiteral("/pOSPage")});
}

TEST_F(OrderCompletedPageTest, UnknownOrderSaysSoAndKeepsTheActions)
{
    AppRouterView view(container);
    // No seeded order has this id. The page must still open and say so instead of staying empty or
    // closing.
    OrderCompletedPage *page = open(view, QSize(390, 844), QStringLiteral("missing"));
    ASSERT_TRUE(shows(page, QStringLiteral("Order tidak ditemukan")));
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("printOrderAction"))->isVisible());
}

TEST_F(OrderCompletedPageTest, DesktopPutsTheActionsBesideTheReceipt)
{
    AppRouterView view(container);
    OrderCompletedPage *page = open(view, QSize(1280, 800), QStringLiteral("o-1"));
    // Here label and amount share one text, while the phone test looks for them as two labels.
    ASSERT_TRUE(shows(page, QStringLiteral("Kembalian Rp3.617")));
    // The top-bar action exists at this width too but is hidden, so visibility is checked and not
    // absence.
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("printOrderAction"))->isVisible());
    for (const char *label : {"Cetak Nota", "Cetak Order", "Bagikan", "Transaksi Baru"})
        EXPECT_NE(button(page, QString::fromUtf8(label)), nullptr) << label;
    QTest::mouseClick(button(page, QStringLiteral("Cetak Order")), Qt::LeftButton);
    // The order ticket goes through the same printer as the receipt, so it is the first entry in
    // printed; its text shows which of the two was made.
    ASSERT_TRUE(waitUntil([&] { return output->printed.size() == 1; }));
    const QStringList ticket = PdfProbe::textLines(output->printed.first());
    EXPECT_TRUE(ticket.contains(QStringLiteral("PESANAN")));
    EXPECT_TRUE(ticket.contains(QStringLiteral("Plg : Budi")));
}

} // namespace

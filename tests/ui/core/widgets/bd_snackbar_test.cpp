/*
 * Checks the short message bar at the bottom of a window. A message is sent from any widget on the
 * page, the bar becomes a child of the window, and shownOn finds the current one. A new message
 * takes the place of the old, and a single-shot timer removes a bar that is left alone.
 */
#include "ui/core/widgets/bd_snackbar.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_confirm.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class BdSnackbarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppTheme::light().apply();
        // The page is only a child here, so tests can tell whether the bar is placed on the window
        // or on the page.
        page = new QWidget(&window);
        window.resize(400, 600);
        window.show();
    }

    QWidget window;
    QWidget *page = nullptr;
};

} // namespace

TEST_F(BdSnackbarTest, KindsHaveTheirColours)
{
    EXPECT_EQ(BdSnackbar::background(BdSnackbarKind::Success), 0xFF16B070u);
    EXPECT_EQ(BdSnackbar::background(BdSnackbarKind::Error), 0xFFD1436Du);
    EXPECT_EQ(BdSnackbar::background(BdSnackbarKind::Info), 0xFF14181Bu);
}

TEST_F(BdSnackbarTest, NextMessageReplacesTheOneShowing)
{
    BdSnackbar::success(page, QStringLiteral("Produk tersimpan"));
    // Guarded, because the next message may delete this bar; a plain pointer could then dangle in
    // the checks below.
    QPointer<BdSnackbar> first = BdSnackbar::shownOn(page);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message(), QStringLiteral("Produk tersimpan"));

    BdSnackbar::error(page, QStringLiteral("Gagal memilih meja"));
    BdSnackbar *second = BdSnackbar::shownOn(page);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(second->kind(), BdSnackbarKind::Error);
    EXPECT_EQ(second->message(), QStringLiteral("Gagal memilih meja"));
    // The old bar may be deleted at once or just hidden while it waits for deletion; both count as
    // replaced.
    EXPECT_TRUE(!first || first->isHidden());
    const QImage image = second->grab().toImage();
    EXPECT_EQ(image.pixel(image.width() - 3, image.height() / 2), 0xFFD1436Du);

    // Sits at the bottom of the window, inside it.
    EXPECT_EQ(second->parentWidget(), &window);
    EXPECT_LE(second->geometry().bottom(), window.height());
    EXPECT_GT(second->geometry().top(), window.height() / 2);
}

TEST_F(BdSnackbarTest, LeavesByItselfAfterFourSeconds)
{
    BdSnackbar::info(page, QStringLiteral("Cabang aktif berubah."));
    QPointer<BdSnackbar> bar = BdSnackbar::shownOn(page);
    ASSERT_TRUE(bar);
    QTimer *timer = bar->hideTimer();
    EXPECT_EQ(timer->interval(), 4000);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_TRUE(timer->isActive());

    QSignalSpy gone(bar.data(), &QObject::destroyed);
    // Restarting with 0 fires the timer on the next pass of the event loop instead of after four
    // seconds. The interval is checked first because this overwrites it.
    timer->start(0);
    ASSERT_TRUE(gone.wait());
    EXPECT_EQ(BdSnackbar::shownOn(page), nullptr);
}

TEST_F(BdSnackbarTest, FromADialogShowsOnThePageUnderIt)
{
    // The dialog is built on the page, and a message sent from it must reach the window beneath,
    // where it can outlive the dialog.
    BdConfirmDialog dialog(page, QStringLiteral("Hapus?"), QStringLiteral("Hapus"), {});
    BdSnackbar::success(&dialog, QStringLiteral("Terhapus"));
    ASSERT_NE(BdSnackbar::shownOn(page), nullptr);
    EXPECT_EQ(BdSnackbar::shownOn(page)->parentWidget(), &window);
}

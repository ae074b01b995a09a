/*
 * Checks how a dialog sizes itself, when its body scrolls, and how it sits over the barrier that
 * dims its window. Each test opens a SampleDialog on a shown window, lets the events run through
 * settle(), and only then measures, since sizes and positions may still change until pending
 * layout work is done. The barrier test compares rendered pixels with colours worked out from the
 * theme.
 */
#include "ui/core/widgets/bd_dialog.h"

#include "ui/core/theme/app_theme.h"
#include "support/dialog_fit.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A dialog with a wrapped message and an error line that shows only on demand.
class SampleDialog final : public BdDialog
{
public:
    // Builds the body from two wrapped labels, so the height depends on the width the dialog gets.
    // The error label starts hidden and public, which lets a test show and hide it to change the
    // content of an open dialog.
    SampleDialog(QWidget *context, const QString &message)
        : BdDialog(context, QStringLiteral("Pulihkan kata sandi"))
    {
        text = new QLabel(message, this);
        text->setWordWrap(true);
        body()->addWidget(text);
        error = new QLabel(QStringLiteral("Permintaan belum dapat dikirim. Periksa koneksi lalu "
                                          "coba lagi."),
                           this);
        error->setWordWrap(true);
        error->hide();
        body()->addWidget(error);
        addAction(QStringLiteral("Batal"), BdButtonVariant::Secondary)->setOnPressed([this] {
            reject();
        });
        // An empty handler: this button is here to be laid out, and pressing it leaves the dialog
        // open.
        addAction(QStringLiteral("Kirim tautan"), BdButtonVariant::Primary)->setOnPressed([] {});
    }

    QLabel *text = nullptr;
    QLabel *error = nullptr;
};

const QString shortMessage = QStringLiteral(
    "Masukkan email akun Anda. Jika akun ditemukan, kami akan mengirim tautan untuk membuat kata "
    "sandi baru.");

// Runs the event queue three times, because handling one layout request can post another, for
// example when a label's new height makes the dialog resize.
void settle()
{
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
}

// Whether two colours differ by at most one step in each channel.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 1 && qAbs(qGreen(a) - qGreen(b)) <= 1
           && qAbs(qBlue(a) - qBlue(b)) <= 1;
}

} // namespace

TEST(BdDialogTest, SizesToItsContentAndGrowsWithItsError)
{
    AppTheme::light().apply();
    // On the two phone sizes the dialog fills the window less one inset on each side, so 390 gives
    // 390 - 2 * windowInsetX. The 1280 wide window has room to spare, and there the width stays at
    // defaultWidth.
    const struct
    {
        const char *name;
        QSize window;
        int width;
    } cases[] = {
        {"phone", {390, 844}, 390 - 2 * BdDialog::windowInsetX},
        {"narrow phone", {342, 796}, 342 - 2 * BdDialog::windowInsetX},
        {"desktop", {1280, 800}, BdDialog::defaultWidth},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(c.window);
        window.show();
        auto *dialog = new SampleDialog(&window, shortMessage);
        dialog->open();
        settle();
        EXPECT_EQ(dialog->width(), c.width);
        expectLaidOutWhole(dialog);
        // Height without the error line, kept to prove below that the dialog grows for the error
        // and returns to exactly this height once it is hidden.
        const int plain = dialog->height();

        dialog->error->show();
        settle();
        EXPECT_GT(dialog->height(), plain);
        expectLaidOutWhole(dialog);
        // A maximum of 0 means there is nothing to scroll: the dialog itself grew, not the hidden
        // part of its body.
        EXPECT_EQ(dialog->bodyScroll()->verticalScrollBar()->maximum(), 0);
        EXPECT_FALSE(dialog->bodyScroll()->verticalScrollBar()->isVisible());

        dialog->error->hide();
        settle();
        EXPECT_EQ(dialog->height(), plain);
        dialog->reject();
    }
}

TEST(BdDialogTest, ScrollsItsBodyOnlyWhenTallerThanItsWindow)
{
    AppTheme::light().apply();
    QWidget window;
    window.resize(390, 420);
    window.show();
    // Thirty copies of the message joined by spaces make a body far taller than the 420 pixel
    // window.
    auto *dialog = new SampleDialog(&window, QStringList(30, shortMessage).join(QChar(' ')));
    dialog->open();
    settle();
    // The height is capped at the window's less one inset above and one below; what does not fit
    // must go to the scroll range.
    EXPECT_LE(dialog->height(), window.height() - 2 * BdDialog::windowInsetY);
    EXPECT_GT(dialog->bodyScroll()->verticalScrollBar()->maximum(), 0);
    // Title and actions stay whole above and below the scrolling body.
    expectLaidOutWhole(dialog);
    dialog->reject();
}

TEST(BdDialogTest, SitsCentredOnItsWindowWhichTheBarrierDims)
{
    for (const AppTheme *theme : {&AppTheme::light(), &AppTheme::dark()}) {
        SCOPED_TRACE(theme->brightness() == Brightness::Dark ? "dark" : "light");
        theme->apply();
        QWidget window;
        window.resize(1000, 700);
        window.show();
        auto *dialog = new SampleDialog(&window, shortMessage);
        dialog->open();
        settle();

        const QPoint windowCentre = window.mapToGlobal(window.rect().center());
        const QPoint dialogCentre = dialog->mapToGlobal(dialog->rect().center());
        // Allows one pixel of rounding on each axis, as the centre of an even-sized rectangle
        // falls between two pixels.
        EXPECT_LE((windowCentre - dialogCentre).manhattanLength(), 2);

        QWidget *barrier = dialog->barrier();
        ASSERT_NE(barrier, nullptr);
        EXPECT_EQ(barrier->parentWidget(), &window);
        EXPECT_EQ(barrier->geometry(), window.rect());
        const QRgb barrierColour = theme->kit.barrier;
        // The expected colour is the page background mixed with opaque black by the barrier's
        // alpha as a share of 255.
        const QRgb dimmed =
            blend(theme->colors.pageBackground, 0xFF000000, qAlpha(barrierColour) / 255.0);
        // Pixel (4, 4) lies in the window's corner, well away from the centred dialog, so it shows
        // the page under the barrier. near() absorbs rounding in the blend.
        EXPECT_TRUE(near(window.grab().toImage().pixel(4, 4), dimmed));

        // The surface stands apart from the dimmed page, framed by the outline.
        const QImage face = dialog->grab().toImage();
        EXPECT_EQ(face.pixel(0, dialog->height() / 2), theme->colors.outline);
        EXPECT_EQ(face.pixel(BdDialog::padding / 2, dialog->height() / 2), theme->colors.surface);
        EXPECT_NE(theme->colors.surface, dimmed);

        dialog->reject();
        settle();
        // The barrier is a child of the window, so it has to be removed separately when the dialog
        // ends; otherwise the window would stay dimmed.
        EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("bdDialogBarrier")), nullptr);
    }
    // The applied theme is shared by the whole process, so the light one is put back for later
    // tests.
    AppTheme::light().apply();
}

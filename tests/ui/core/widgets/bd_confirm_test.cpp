/*
 * Opens real modal confirm dialogs over a shown window and checks the answers they hand to a
 * callback. The fixture's ask() opens one and returns it, while the callback appends to a list
 * that lives as long as the test. Because the list keeps growing across dialogs, each comparison
 * also shows that no earlier dialog answered twice.
 */
#include "ui/core/widgets/bd_confirm.h"

#include "ui/core/theme/app_theme.h"
#include "support/wait.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

class BdConfirmTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppTheme::light().apply();
        window.resize(800, 600);
        window.show();
    }

    // Opens the dialog and records every answer it gives.
    BdConfirmDialog *ask(const BdConfirmOptions &options = {})
    {
        bdConfirm(&window, QStringLiteral("Produk akan dihapus."), QStringLiteral("Hapus produk?"),
                  options, [this](bool answer) { answers.append(answer); });
        // The dialog is found as the active modal widget; the cast gives null if another kind of
        // widget is on top, hence the ASSERT_NE after each call.
        return qobject_cast<BdConfirmDialog *>(QApplication::activeModalWidget());
    }

    static QRgb fillOf(BdButton *button)
    {
        // Samples 6 pixels in from the left edge at half height, where the test expects plain
        // button fill and not label text.
        return button->grab().toImage().pixel(6, button->height() / 2);
    }

    QWidget window;
    QList<bool> answers;
};

} // namespace

TEST_F(BdConfirmTest, ConfirmGivesTrueCancelGivesFalse)
{
    BdConfirmDialog *dialog = ask();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->confirmButton()->label(), QStringLiteral("Hapus"));
    EXPECT_EQ(dialog->cancelButton()->label(), QStringLiteral("Batal"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // Compared straight after the click, so the answer must have arrived by the time mouseClick
    // returns.
    EXPECT_EQ(answers, QList<bool>{true});

    dialog = ask();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(answers, (QList<bool>{true, false}));
}

TEST_F(BdConfirmTest, DismissalGivesFalseOnce)
{
    BdConfirmDialog *dialog = ask();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(answers, QList<bool>{false});

    dialog = ask();
    ASSERT_NE(dialog, nullptr);
    dialog->close();
    EXPECT_EQ(answers, (QList<bool>{false, false}));
    // Waits for the modal state to end instead of demanding it at once after close().
    EXPECT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
}

TEST_F(BdConfirmTest, ConfirmIsRedOnlyWhenDanger)
{
    // Asked with default options, so this half also pins danger as the default.
    BdConfirmDialog *dialog = ask();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->confirmButton()->variant(), BdButtonVariant::Danger);
    EXPECT_EQ(fillOf(dialog->confirmButton()), 0xFFD1436Du);
    EXPECT_GE(dialog->confirmButton()->height(), 40);
    EXPECT_GE(dialog->cancelButton()->height(), 40);
    dialog->reject();

    dialog = ask({.confirmLabel = QStringLiteral("Simpan"), .danger = false});
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->confirmButton()->label(), QStringLiteral("Simpan"));
    EXPECT_EQ(dialog->confirmButton()->variant(), BdButtonVariant::Primary);
    EXPECT_EQ(fillOf(dialog->confirmButton()), 0xFF1DC0B6u);
    dialog->reject();
}

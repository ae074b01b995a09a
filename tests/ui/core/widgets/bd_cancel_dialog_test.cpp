/*
 * Opens the cancel dialog over a window, works its two boxes and buttons, and checks the answer
 * handed to the callback. An answer is an optional CancelChoice: the state of both boxes on
 * confirming, or nullopt when the dialog is closed otherwise. The fixture collects the answers in
 * a list, so a missing or repeated call shows up in its size.
 */
#include "ui/core/widgets/bd_cancel_dialog.h"

#include "ui/core/theme/app_theme.h"
#include "support/wait.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class BdCancelDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppTheme::light().apply();
        window.resize(800, 600);
        window.show();
    }

    // The dialog is found as the active modal widget. The result is null if there is none or it is
    // of another type, so callers assert on it before use.
    BdCancelDialog *ask()
    {
        bdCancelDialog(&window,
                       QStringLiteral("Transaksi SO-001 akan dibatalkan. Pilih apa yang ikut"
                                      " dibalik:"),
                       QStringLiteral("Jurnal balik kas (uang dikembalikan ke akun)."),
                       QStringLiteral("Stok yang terjual dikembalikan."),
                       QStringLiteral("Batalkan transaksi?"),
                       [this](std::optional<CancelChoice> choice) { answers.append(choice); });
        return qobject_cast<BdCancelDialog *>(QApplication::activeModalWidget());
    }

    QWidget window;
    QList<std::optional<CancelChoice>> answers;
};

} // namespace

TEST_F(BdCancelDialogTest, ConfirmGivesTheBoxesStartingBothTicked)
{
    BdCancelDialog *dialog = ask();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->confirmButton()->label(), QStringLiteral("Batalkan"));
    EXPECT_EQ(dialog->confirmButton()->variant(), BdButtonVariant::Danger);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_EQ(answers.size(), 1);
    // The extra parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ(answers.at(0), (CancelChoice{true, true}));
}

TEST_F(BdCancelDialogTest, EachBoxTogglesItsOwnFlag)
{
    const struct
    {
        const char *name;
        bool tapRefund;
        bool tapStock;
        CancelChoice out;
    } cases[] = {
        {"refund cleared", true, false, {false, true}},
        {"stock cleared", false, true, {true, false}},
        {"both cleared", true, true, {false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied so that the size of 1 and at(0) below speak of this case alone.
        answers.clear();
        BdCancelDialog *dialog = ask();
        ASSERT_NE(dialog, nullptr);
        if (c.tapRefund)
            QTest::mouseClick(dialog->refundRow(), Qt::LeftButton);
        if (c.tapStock)
            QTest::mouseClick(dialog->stockRow(), Qt::LeftButton);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers.at(0), c.out);
        // The closed dialog must be gone before the next round, where ask() looks for the active
        // modal widget again.
        ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    }
}

TEST_F(BdCancelDialogTest, BatalAndDismissalGiveNothing)
{
    BdCancelDialog *dialog = ask();
    ASSERT_NE(dialog, nullptr);
    // One box is cleared before cancelling, so a choice carried over to the next dialog would be
    // noticed.
    QTest::mouseClick(dialog->refundRow(), Qt::LeftButton);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    dialog = ask();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->choice(), (CancelChoice{true, true})); // fresh boxes each time
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(answers, (QList<std::optional<CancelChoice>>{std::nullopt, std::nullopt}));
}

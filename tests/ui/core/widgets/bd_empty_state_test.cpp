/*
 * Checks that an empty state shows its message and button only once they have content, and that
 * the ready-made state for a user without a branch carries its fixed texts and no button.
 */
#include "ui/core/widgets/bd_empty_state.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/assigned_branch_empty_state.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_glyphs.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

TEST(BdEmptyStateTest, ButtonNeedsBothLabelAndHandler)
{
    AppTheme::light().apply();
    BdEmptyState state(BdGlyphs::icon(BdGlyphs::inventoryBox), QStringLiteral("Belum ada produk"));
    EXPECT_EQ(state.actionButton(), nullptr);
    EXPECT_TRUE(state.messageLabel()->isHidden());

    // A label without a handler would give a dead button, and a handler without a label a blank
    // one, so either half alone leaves actionButton() null.
    state.setAction(QStringLiteral("Tambah produk"), {});
    EXPECT_EQ(state.actionButton(), nullptr);
    state.setAction(QString(), [] {});
    EXPECT_EQ(state.actionButton(), nullptr);

    int taps = 0;
    state.setMessage(QStringLiteral("Produk yang ditambahkan akan muncul di sini."));
    state.setAction(QStringLiteral("Tambah produk"), [&taps] { ++taps; });
    state.show();
    // Asserted, not just expected, because the lines below dereference the button.
    ASSERT_NE(state.actionButton(), nullptr);
    EXPECT_FALSE(state.messageLabel()->isHidden());
    EXPECT_FALSE(state.actionButton()->expands());
    QTest::mouseClick(state.actionButton(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST(BdEmptyStateTest, AssignedBranchStateTellsToAskTheOwner)
{
    AppTheme::light().apply();
    AssignedBranchEmptyState state;
    EXPECT_EQ(state.state()->titleLabel()->text(), QStringLiteral("Belum ada akses cabang"));
    EXPECT_EQ(state.state()->messageLabel()->text(),
              QStringLiteral("Hubungi Owner untuk menentukan cabang yang dapat Anda kelola."));
    // The user can't fix this state alone, so the message names whom to ask and no action is
    // offered.
    EXPECT_EQ(state.state()->actionButton(), nullptr);
    EXPECT_EQ(state.widget(), state.state()); // scrolls when the space is too short
}

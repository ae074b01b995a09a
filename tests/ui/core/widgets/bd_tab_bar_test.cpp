/*
 * Lays out a tab bar in both of its fit modes and checks that the tabs stand edge to edge from the
 * left, that each is wider than its label, and that filling tabs end exactly at the bar's right
 * edge while the others stop short of it.
 */
#include "ui/core/widgets/bd_tab_bar.h"

#include "ui/core/theme/app_theme.h"

#include <QFontMetrics>
#include <QTest>

#include <gtest/gtest.h>

TEST(BdTabBarTest, LabelsAreWholeAndFillSharesTheWidth)
{
    AppTheme::light().apply();
    const struct
    {
        const char *name;
        BdTabBar::Fit fit;
        QStringList labels;
        int width;
    } cases[] = {
        {"two filling a phone", BdTabBar::Fit::Fill, {"Saldo Stok", "Pergerakan Stok"}, 390},
        {"five from the start",
         BdTabBar::Fit::Start,
         {"Penjualan", "Produk", "Keuangan", "Stok", "Pembelian"},
         1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BdTabBar bar(c.fit);
        for (const QString &label : c.labels)
            bar.addTab(label);
        bar.resize(c.width, BdTabBar::barHeight);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        // Measured in the heavier weight of the chosen tab, so no label is ever cut.
        const QFontMetrics metrics(bar.labelFont(true));
        // The x at which the next tab has to begin; 0 makes the first tab touch the bar's left
        // edge.
        int right = 0;
        for (int i = 0; i < bar.count(); ++i) {
            EXPECT_GT(bar.tabRect(i).width(), metrics.horizontalAdvance(bar.tabText(i)))
                << bar.tabText(i).toStdString();
            EXPECT_EQ(bar.tabRect(i).left(), right);
            // QRect::right() is left + width - 1, hence the + 1: a tab at 0 that is 195 wide has a
            // right() of 194, and its neighbour must start at 195.
            right = bar.tabRect(i).right() + 1;
        }
        if (c.fit == BdTabBar::Fit::Fill)
            EXPECT_EQ(right, c.width);
        else
            EXPECT_LT(right, c.width);
    }
}

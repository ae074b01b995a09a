/*
 * Checks the notice shown in place of a camera scanner, which carries the platform's name over a
 * black background, and the geometry of the barcode icon, whose bars are computed from the target
 * rectangle.
 */
#include "ui/core/widgets/bd_scanner_view.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/barcode_icon.h"

#include <QLabel>

#include <gtest/gtest.h>

TEST(BdScannerViewTest, NoticeNamesTheRunningPlatform)
{
    AppTheme::light().apply();
    EXPECT_EQ(BdScannerView::notice(QStringLiteral("Windows")),
              QStringLiteral("Pemindai kamera tidak tersedia di Windows. Gunakan scanner barcode "
                             "USB (mengetik otomatis) atau ketik SKU manual."));
    BdScannerView view;
    EXPECT_EQ(view.noticeLabel()->text(), BdScannerView::notice(BdScannerView::platformName()));
#ifdef Q_OS_LINUX
    EXPECT_TRUE(view.noticeLabel()->text().contains(QStringLiteral("di Linux.")));
#endif
    view.resize(400, 260);
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixel(2, 2), qRgb(0, 0, 0));
}

TEST(BarcodeIconTest, EightBarsInsideTheMargins)
{
    const QList<QRectF> bars = BarcodeIcon::bars(QRectF(0, 0, 100, 50));
    ASSERT_EQ(bars.size(), 8);
    // In a 100 by 50 box the side margins are 12, leaving 76 for a pattern 22.1 units wide, about
    // 3.44 each. The first bar takes 2.4 units and the second starts at 3.7, a gap of 1.3.
    const double unit = 76.0 / 22.1;
    EXPECT_DOUBLE_EQ(bars.first().left(), 12);
    EXPECT_DOUBLE_EQ(bars.first().width(), 2.4 * unit);
    EXPECT_DOUBLE_EQ(bars[1].left(), 12 + 3.7 * unit);
    EXPECT_NEAR(bars.last().right(), 88, 1e-9);
    for (const QRectF &bar : bars) {
        EXPECT_DOUBLE_EQ(bar.top(), 5);
        EXPECT_DOUBLE_EQ(bar.height(), 40);
    }
    BarcodeIcon icon;
    EXPECT_EQ(icon.size(), QSize(24, 24));
    EXPECT_EQ(icon.color(), QColor(Qt::black));
}

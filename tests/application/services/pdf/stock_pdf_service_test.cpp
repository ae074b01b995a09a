/*
 * Builds stock list PDFs from a few balances and checks page size, page count and text through
 * PdfProbe. The rows passed in feed both the summary line and the table, so the expected totals
 * can be worked out from them by hand. The clock is pinned only in the tests that look at the
 * printed time. One test applies the application theme first, to see that the report text can
 * still be read back whole.
 */
#include "application/services/pdf/stock_pdf_service.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/clock.h"
#include "support/pdf_probe.h"

#include <gtest/gtest.h>

namespace {

// 2026-03-10 12:00:05 in Jakarta.
constexpr qint64 kNow = 1773118805;

} // namespace

TEST(StockPdfServiceTest, TitleBlockCarriesTheFiguresWithNegativesCountedAsLow)
{
    ScopedFixedClock clock(kNow);
    // The second field is the variant and the third the product, the reverse of the printed
    // columns. The first field does not appear in the table.
    const QByteArray pdf = StockPdfService::build(
        "Toko Maju", {{"i1", "", "Kopi", -3}, {"i2", "Besar", "Teh", 5}, {"i3", "", "Gula", 6}});
    const PdfProbe::PageInfo info = PdfProbe::pageInfo(pdf);
    EXPECT_EQ(info.pages, 1);
    // A4 (595.28 x 841.89 pt); the writer gives its page box in whole points.
    EXPECT_NEAR(info.width, 595.28, 0.5);
    EXPECT_NEAR(info.height, 841.89, 0.5);
    const QStringList lines = PdfProbe::textLines(pdf);
    const QString text = lines.join('\n');
    EXPECT_TRUE(text.contains("Toko Maju")) << text.toStdString();
    EXPECT_TRUE(text.contains("Dibuat 10/03/2026 12:00:05"));
    EXPECT_TRUE(text.contains("Laporan Stok"));
    // The total is -3 + 5 + 6 = 8, so a negative balance lowers it. The low count takes in -3 and
    // 5 but not 6.
    EXPECT_TRUE(lines.contains("3 item • Total stok 8 • Menipis 2"));
    EXPECT_TRUE(lines.contains("No Produk Varian Stok Status"));
    // An empty variant prints as a dash. This row reads Habis, yet the summary above also counts
    // it as low.
    EXPECT_TRUE(lines.contains("1 Kopi - -3 Habis"));
    EXPECT_TRUE(lines.contains("2 Teh Besar 5 Menipis"));
    EXPECT_TRUE(lines.contains("3 Gula - 6 Aman"));
    EXPECT_EQ(lines.last(), "Hal. 1/1");
}

TEST(StockPdfServiceTest, NoRowsGivesTheEmptyLineInsteadOfATable)
{
    const QStringList lines = PdfProbe::textLines(StockPdfService::build("Brindo", {}));
    EXPECT_TRUE(lines.contains("0 item • Total stok 0 • Menipis 0"));
    EXPECT_TRUE(lines.contains("Tidak ada item ber-stok."));
    EXPECT_FALSE(lines.contains("No Produk Varian Stok Status"));
}

TEST(StockPdfServiceTest, ALongTableRepeatsItsHeaderOnEveryPageAndNumbersThePages)
{
    QList<ItemBalance> rows;
    // Quantity equals row number, so the final row can be recognised by both, and its number shows
    // that counting goes on across the page break.
    for (int i = 1; i <= 50; ++i)
        rows.append({QString::number(i), "", QStringLiteral("Produk %1").arg(i), i});
    const QByteArray pdf = StockPdfService::build("Toko", rows);
    ASSERT_EQ(PdfProbe::pageInfo(pdf).pages, 2);
    const QStringList lines = PdfProbe::textLines(pdf);
    EXPECT_EQ(lines.count("No Produk Varian Stok Status"), 2);
    EXPECT_TRUE(lines.contains("Hal. 1/2"));
    EXPECT_TRUE(lines.contains("Hal. 2/2"));
    EXPECT_TRUE(lines.contains("50 Produk 50 - 50 Aman"));
    // Two headers could both sit on page one. Finding the first page's footer before the last
    // header shows that the repeat belongs to page two.
    const qsizetype secondHeader = lines.lastIndexOf("No Produk Varian Stok Status");
    EXPECT_LT(lines.indexOf("Hal. 1/2"), secondHeader);
}

TEST(StockPdfServiceTest, TheApplicationsFaceLosesNoCharacterOfTheReport)
{
    // The interface face swaps colons between digits for glyphs a reader cannot map back.
    AppTheme::light().apply();
    ScopedFixedClock clock(kNow);
    const QStringList lines =
        PdfProbe::textLines(StockPdfService::build("Toko", {{"i1", "", "Kopi", -3}}));
    const QString text = lines.join('\n');
    // The time has two colons between digits, the case the theme's font would spoil; the row below
    // does the same check for a minus sign next to a dash.
    EXPECT_TRUE(text.contains("Dibuat 10/03/2026 12:00:05")) << text.toStdString();
    EXPECT_TRUE(lines.contains("1 Kopi - -3 Habis")) << text.toStdString();
}

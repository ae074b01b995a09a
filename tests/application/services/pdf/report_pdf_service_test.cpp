/*
 * Builds report PDFs from fixed figures and reads the printed text back to check it. A built
 * document goes through PdfProbe, which returns its text lines; a check then looks for a whole
 * line in that list or for a fragment in the lines joined together. The clock is pinned before
 * each build, because the report prints the time it was made. The percentage text is also tested
 * directly, and a fake printer shows which bytes are handed over for printing.
 */
#include "application/services/pdf/report_pdf_service.h"

#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "application/services/pdf/pdf_output.h"
#include "support/pdf_probe.h"
#include "application/reports/report_fixture.h"

#include <gtest/gtest.h>

using namespace Reports;

namespace {

// 2025-03-10 12:00:05 local.
qint64 now()
{
    // Built in local time, so the Unix value shifts with the machine's zone while the expected
    // printed time stays 12:00:05.
    return DateX::toUnix(QDateTime(QDate(2025, 3, 10), QTime(12, 0, 5)));
}

ReportPeriod days(QDate from, QDate to)
{
    // QTime() is a null time, which QDateTime turns into midnight, so the end passed here is the
    // start of the last day. The heading must still name that day as the end of the period.
    return ReportPeriod::of(ReportPreset::Custom, QDateTime(from, QTime()), QDateTime(to, QTime()));
}

// Accepts every job and keeps the bytes of the latest one for comparison; the second argument is
// ignored.
class FakePrinter final : public PdfPrinter
{
public:
    bool print(const QByteArray &pdf, const QString &) override
    {
        printed = pdf;
        return true;
    }
    QByteArray printed;
};

} // namespace

TEST(ReportPdfServiceTest, FullReportWithTheSampleWeek)
{
    const ScopedFixedClock clock(now());
    const QByteArray pdf =
        ReportPdfService::build("Toko Maju", days(QDate(2025, 3, 1), QDate(2025, 3, 7)),
                                sampleSales(), StockReport{500000, 4, 1, {{"Kopi", "Botol", 3}}},
                                FinanceReport{105000, 20000, 5000, 45000, 900000},
                                PurchaseReport{60000, 2, {{"Toko A", 2, 60000}}}, true);
    const QStringList lines = PdfProbe::textLines(pdf);
    const QString text = lines.join('\n');
    EXPECT_TRUE(text.contains("Laporan Lengkap")) << text.toStdString();
    EXPECT_TRUE(text.contains("01/03/2025 - 07/03/2025"));
    EXPECT_TRUE(text.contains("Dibuat 10/03/2025 12:00:05"));
    // The list matches whole lines only, so label, current value, previous value and change must
    // come out together in this order. Here the change is (105000 - 40000) / 40000 = 162.5%.
    EXPECT_TRUE(lines.contains("Penjualan Rp105.000 Rp40.000 +162.5%"));
    EXPECT_TRUE(lines.contains("Transaksi 3 1 +200.0%"));
    // 45000 of 105000 is 42.9%. The change column holds a dash although the previous margin is not
    // zero.
    EXPECT_TRUE(lines.contains("Margin Laba 42.9% 25.0% -"));
    EXPECT_TRUE(text.contains("HPP Rp60.000 Rp30.000 -"));
    EXPECT_TRUE(lines.contains("Jam teramai: 09.00 (Rp50.000)"));
    EXPECT_TRUE(lines.contains("Hari teramai: Sen (Rp55.000)"));
    // 55000 of 105000 is 52.4%, and shares are printed without decimals.
    EXPECT_TRUE(lines.contains("cash 2 Rp55.000 52%"));
    EXPECT_TRUE(text.contains("Keuangan"));
    // None of the finance arguments is 40000, so the net figure is derived: 45000 less 5000 gives
    // it.
    EXPECT_TRUE(lines.contains("Laba Bersih Rp40.000"));
    EXPECT_TRUE(lines.contains("Nilai Stok (HPP) Rp500.000"));
    EXPECT_TRUE(lines.contains("Stok Menipis (≤5) 1"));
    EXPECT_TRUE(lines.contains("Toko A 2 Rp60.000"));
    EXPECT_EQ(lines.last(), "Hal. 2/2");

    const QString fonts = PdfProbe::run("pdffonts", {}, pdf);
    EXPECT_TRUE(fonts.contains("NotoSans-Regular")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("NotoSans-Bold"));
}

TEST(ReportPdfServiceTest, KasirGetsTheShortReport)
{
    const ScopedFixedClock clock(now());
    // The short report comes from the final false together with two empty optionals for finance
    // and purchases.
    const QByteArray pdf = ReportPdfService::build(
        "Toko Maju", days(QDate(2025, 3, 10), QDate(2025, 3, 10)), sampleSales(),
        StockReport{500000, 4, 1, {}}, std::nullopt, std::nullopt, false);
    const QStringList lines = PdfProbe::textLines(pdf);
    const QString text = lines.join('\n');
    EXPECT_TRUE(text.contains("Laporan Penjualan & Stok"));
    EXPECT_TRUE(text.contains("10/03/2025"));
    EXPECT_FALSE(text.contains("10/03/2025 - "));
    for (const char *hidden :
         {"Laba Kotor", "Margin Laba", "HPP", "Keuangan", "Pembelian", "Nilai Stok (HPP)"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(hidden))) << hidden;
    for (const char *row :
         {"Penjualan Rp", "Transaksi 3", "Item Terjual 7", "Rata-rata/Transaksi", "Diskon Rp"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(row))) << row;
}

TEST(ReportPdfServiceTest, EmptyPeriodPrintsNoDataAndNoChange)
{
    const ScopedFixedClock clock(now());
    // An empty FinanceReport or PurchaseReport still counts as present, unlike std::nullopt, so
    // this is the full report with zeros.
    const QByteArray pdf = ReportPdfService::build(
        "Toko Maju", days(QDate(2025, 3, 10), QDate(2025, 3, 10)), SalesReport{}, StockReport{},
        FinanceReport{}, PurchaseReport{}, true);
    const QStringList lines = PdfProbe::textLines(pdf);
    EXPECT_EQ(lines.count("Tidak ada data."), 4);
    EXPECT_FALSE(lines.join('\n').contains("Waktu Teramai"));
    EXPECT_TRUE(lines.contains("Penjualan Rp0 Rp0 -"));
    EXPECT_TRUE(lines.contains("Transaksi 0 0 -"));
    EXPECT_TRUE(lines.contains("Laba Kotor Rp0 Rp0 -"));
    // One page: no running header, and the footer counts one page.
    const QStringList shortOne = PdfProbe::textLines(ReportPdfService::build(
        "Toko Maju", days(QDate(2025, 3, 10), QDate(2025, 3, 10)), Reports::SalesReport{},
        Reports::StockReport{}, std::nullopt, std::nullopt, false));
    EXPECT_FALSE(shortOne.join('\n').contains("Toko Maju - Laporan"));
    EXPECT_EQ(shortOne.last(), "Hal. 1/1");
}

TEST(ReportPdfServiceTest, ChangeIsMeasuredOnThePreviousMagnitude)
{
    // The difference is divided by the absolute previous value: (50000 + 100000) / 100000 is
    // +150.0%. Dividing by -100000 itself would turn this rise into a fall.
    EXPECT_EQ(ReportPdfService::changeText(50000, -100000), QStringLiteral("+150.0%"));
    EXPECT_EQ(ReportPdfService::changeText(-150000, -100000), QStringLiteral("-50.0%"));
    EXPECT_EQ(ReportPdfService::changeText(97, 100), QStringLiteral("-3.0%"));
    EXPECT_EQ(ReportPdfService::changeText(100, 100), QStringLiteral("+0.0%"));
    // A previous value of zero gives no ratio, so a dash is printed, whatever the current value
    // is.
    EXPECT_EQ(ReportPdfService::changeText(5, 0), QStringLiteral("-"));
}

TEST(ReportPdfServiceTest, LaterPagesCarryTheRunningHeader)
{
    const ScopedFixedClock clock(now());
    StockReport stock;
    for (int i = 0; i < 120; ++i)
        stock.deadStock << DeadStockLine{QStringLiteral("Produk %1").arg(i), QString(), 1};
    const QByteArray pdf =
        ReportPdfService::build("Toko Maju", days(QDate(2025, 3, 1), QDate(2025, 3, 7)),
                                sampleSales(), stock, std::nullopt, std::nullopt, true);
    const int pages = PdfProbe::pageInfo(pdf).pages;
    // With a single page the expected header count below would be zero and prove nothing, so the
    // test stops here.
    ASSERT_GE(pages, 2);
    const QStringList lines = PdfProbe::textLines(pdf);
    EXPECT_EQ(lines.count("Toko Maju - Laporan 01/03/2025 - 07/03/2025"), pages - 1);
    // arg replaces both %1 markers with the same number, which gives the last page of the total.
    EXPECT_EQ(lines.last(), QStringLiteral("Hal. %1/%1").arg(pages));

    FakePrinter printer;
    EXPECT_TRUE(ReportPdfService::printPdf(printer, pdf));
    EXPECT_EQ(printer.printed, pdf);
}

/*
 * Builds transaction list PDFs from orders made in memory and checks their text: headings, totals,
 * rows, page numbers and fallbacks. The clock is fixed in each test before a filter is made, since
 * both the current month's period and the printed creation time depend on it. Text is read back
 * either for the whole document or page by page through pageLines(), which squeezes the spacing so
 * that a table row can be compared as one string. The period text and file name are checked
 * directly, without making a PDF.
 */
#include "application/transactions/transactions_pdf_service.h"

#include "foundation/utils/clock.h"
#include "application/transactions/tx_filter_actions.h"
#include "support/pdf_probe.h"

#include <gtest/gtest.h>

namespace {

// 2025-05-20 10:00:00 in Jakarta.
constexpr qint64 kNow = 1747710000;
// 2025-05-20 08:15:30 in Jakarta.
constexpr qint64 kMorning = 1747703730;

// The total grows with n while the time is the same for each order, so a row can be recognised by
// its number and amount. Order 4 is SO-0004 with a total of 4000.
TransactionListItem order(int n, std::optional<QString> status = QStringLiteral("Completed"))
{
    return {.id = QStringLiteral("o%1").arg(n),
            .number = QStringLiteral("SO-%1").arg(n, 4, 10, QLatin1Char('0')),
            .total = 1000 * n,
            .createdAt = kMorning,
            .customerName = QStringLiteral("Pelanggan %1").arg(n),
            .paymentMethod = QStringLiteral("cash"),
            .paymentLabel = QStringLiteral("Tunai"),
            .status = std::move(status)};
}

QStringList pageLines(const QByteArray &pdf, int page)
{
    QStringList lines;
    // The same page is given as first and last, so pdftotext returns that page alone; pages count
    // from 1. The layout option keeps the cells of a table row on one line.
    const QString text = PdfProbe::run(
        "pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page)}, pdf);
    for (const QString &line : text.split('\n'))
        if (!line.simplified().isEmpty())
            lines << line.simplified();
    return lines;
}

} // namespace

TEST(TransactionsPdfServiceTest, NoOrdersGiveOnePageWithTheEmptyLine)
{
    ScopedFixedClock clock(kNow);
    const QByteArray pdf =
        TransactionsPdfService::build("Toko Maju", TxFilter::initial(), {}, {0, 0});
    EXPECT_EQ(PdfProbe::pageInfo(pdf).pages, 1);
    const QStringList lines = PdfProbe::textLines(pdf);
    const QString text = lines.join('\n');
    EXPECT_TRUE(text.contains("Toko Maju")) << text.toStdString();
    EXPECT_TRUE(text.contains("Daftar Transaksi — Selesai"));
    EXPECT_TRUE(text.contains("Bulan ini"));
    EXPECT_TRUE(text.contains("01/05/2025 – 20/05/2025"));
    EXPECT_TRUE(text.contains("Dibuat 20/05/2025 10:00:00"));
    // Checks on lines need the whole line to match, while checks on text accept a part of one.
    EXPECT_TRUE(lines.contains("0 transaksi • Total Rp0"));
    EXPECT_TRUE(lines.contains("Tidak ada transaksi pada filter ini.")) << text.toStdString();
    EXPECT_FALSE(text.contains("Pelanggan"));
    // The running header belongs to later pages, so a document of one page must not show it.
    EXPECT_FALSE(text.contains("Toko Maju — Daftar Transaksi"));
    EXPECT_EQ(lines.last(), "Hal. 1/1");
}

TEST(TransactionsPdfServiceTest, ALongListFlowsOverPagesWithTheRunningHeaderFromPageTwo)
{
    ScopedFixedClock clock(kNow);
    QList<TransactionListItem> orders;
    for (int i = 1; i <= 120; ++i)
        orders << order(i);
    // The count and sum are handed in beside the rows: 1000 x (1 + 2 + ... + 120) = 1000 x 7260 =
    // 7260000.
    const QByteArray pdf =
        TransactionsPdfService::build("Toko", TxFilter::initial(), orders, {120, 7260000});
    const int pages = PdfProbe::pageInfo(pdf).pages;
    // Three pages or more give the loop a first page, a middle one and a last one.
    ASSERT_GE(pages, 3);
    int rows = 0;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QStringList lines = pageLines(pdf, page);
        // Comparing the two booleans checks both sides: the header is absent on page 1 and present
        // on each later page.
        EXPECT_EQ(lines.contains("Toko — Daftar Transaksi"), page > 1);
        EXPECT_EQ(lines.last(), QStringLiteral("Hal. %1/%2").arg(page).arg(pages));
        for (const QString &line : lines)
            rows += line.startsWith("SO-") ? 1 : 0;
    }
    // A row lost or printed twice at a page break would change this sum.
    EXPECT_EQ(rows, 120);
    const QStringList first = pageLines(pdf, 1);
    EXPECT_TRUE(first.contains("120 transaksi • Total Rp7.260.000"));
    EXPECT_TRUE(first.contains("No Tanggal Pelanggan Metode Status Total"));
    EXPECT_TRUE(first.contains("SO-0001 20/05/2025 08:15:30 Pelanggan 1 Tunai Selesai Rp1.000"));
    EXPECT_TRUE(pageLines(pdf, pages).join('\n').contains("SO-0120"));
}

TEST(TransactionsPdfServiceTest, RowsFallBackForMissingCustomerMethodStatusAndTime)
{
    ScopedFixedClock clock(kNow);
    TransactionListItem walkIn = order(1, QStringLiteral("Void"));
    walkIn.customerName.reset();
    // An empty label and a label that isn't set, as in held below, both fall back to the raw
    // payment method.
    walkIn.paymentLabel = QString();
    // With no customer, method, status or time given, the customer prints as Umum and the other
    // three as a dash.
    TransactionListItem bare{.id = "o2", .number = "SO-0002", .total = 500};
    TransactionListItem held = order(3, QStringLiteral("Saved"));
    held.paymentLabel.reset();
    held.paymentMethod = QStringLiteral("qris");
    // A status without a translation is printed as it stands.
    TransactionListItem other = order(4, QStringLiteral("Incoming"));
    const QStringList lines = PdfProbe::textLines(TransactionsPdfService::build(
        "Toko", TxFilter::initial(), {walkIn, bare, held, other}, {4, 0}));
    EXPECT_TRUE(lines.contains("SO-0001 20/05/2025 08:15:30 Umum cash Dibatalkan Rp1.000"))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("SO-0002 - Umum - - Rp500"));
    EXPECT_TRUE(lines.contains("SO-0003 20/05/2025 08:15:30 Pelanggan 3 qris Pending Rp3.000"));
    EXPECT_TRUE(lines.contains("SO-0004 20/05/2025 08:15:30 Pelanggan 4 Tunai Incoming Rp4.000"));
}

TEST(TransactionsPdfServiceTest, PeriodTextAndFileNameFollowTheFilter)
{
    ScopedFixedClock clock(kNow);
    const TxFilter month = TxFilter::initial();
    const struct
    {
        const char *preset;
        const char *period;
        const char *file;
    } cases[] = {
        {"Hari ini", "20/05/2025", "transaksi-20-05-2025.pdf"},
        {"7 hari", "14/05/2025 – 20/05/2025", "transaksi-14-05-2025.pdf"},
        {"Bulan ini", "01/05/2025 – 20/05/2025", "transaksi-01-05-2025.pdf"},
        {"Semua", "01/01/1970 – 20/05/2025", "transaksi-01-01-1970.pdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preset);
        const TxFilter filter = *txPresetFilter(month, c.preset);
        EXPECT_EQ(TransactionsPdfService::periodText(filter), c.period);
        EXPECT_EQ(TransactionsPdfService::fileName(filter), c.file);
    }
    // The initial filter gets the same name as the month preset.
    EXPECT_EQ(TransactionsPdfService::fileName(month), "transaksi-01-05-2025.pdf");
}

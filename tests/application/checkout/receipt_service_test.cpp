/*
 * Builds receipts and kitchen tickets from a fixed sample order and reads the PDFs back, partly
 * through PdfProbe and partly as raw bytes. paidOrder() and twoLines() supply the sale and
 * receipt() wraps both into a document; tests that need other values change their own copy before
 * building. Layout is checked through inOrder(), so rows a test does not name may stand between
 * the wanted ones.
 */
#include "application/checkout/receipt_service.h"

#include "foundation/utils/app_exception.h"
#include "application/services/pdf/pdf_output.h"
#include "support/pdf_probe.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The amounts build on each other, so change them together: 35,000 less 10% is 31,500, 5% service
// on that is 1,575, and 10% tax on 33,075 is 3,307.5, stored as 3,308. That gives the total of
// 36,383 and, from 40,000 paid, the change of 3,617.
OrderRow paidOrder()
{
    OrderRow order;
    order.id = QStringLiteral("o-1");
    order.number = QStringLiteral("SO-250115001");
    order.orderType = QStringLiteral("Takeaway");
    order.createdAt = 1736910000;
    order.subtotal = 35000;
    order.discountType = QStringLiteral("percentage");
    order.discountPercentage = 10;
    order.discountAmount = 3500;
    order.serviceChargePercentage = 5;
    order.serviceChargeAmount = 1575;
    order.taxPercentage = 10;
    order.taxAmount = 3308;
    order.total = 36383;
    order.paymentAmount = 40000;
    return order;
}

// The line totals, 10,000 and 25,000, must add up to the subtotal in paidOrder().
QList<ReceiptLine> twoLines()
{
    return {
        {QStringLiteral("Es Teh"), QStringLiteral("Jumbo"), 2, 5000, 10000, std::nullopt},
        {QStringLiteral("Nasi Goreng"), std::nullopt, 1, 25000, 25000, QStringLiteral("pedas")}};
}

ReceiptDocument receipt(OrderRow order = paidOrder(), QList<ReceiptLine> lines = twoLines())
{
    return {QStringLiteral("Kedai Brindo"),
            QStringLiteral("Terima kasih"),
            std::nullopt,
            std::move(lines),
            std::nullopt,
            std::move(order)};
}

// True when every wanted line occurs in `lines`, in this order.
::testing::AssertionResult inOrder(const QStringList &lines, const QStringList &wanted)
{
    qsizetype at = 0;
    for (const QString &want : wanted) {
        // Lines are compared whole and the scan only moves forward, so a wanted line that stands
        // before an earlier match counts as missing.
        while (at < lines.size() && lines[at] != want)
            ++at;
        if (at == lines.size())
            return ::testing::AssertionFailure()
                   << "missing in order: " << want.toStdString() << "\n"
                   << lines.join(QLatin1Char('\n')).toStdString();
        // Steps past the match, so a line wanted twice must also occur twice.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

QString pngBase64()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

TEST(ReceiptServiceTest, ReceiptShowsTheOrderInPrintOrderOnOneRollPage)
{
    const QByteArray pdf = ReceiptService::build(receipt());

    EXPECT_TRUE(inOrder(PdfProbe::textLines(pdf),
                        {"Kedai Brindo", "No : SO-250115001", "Tipe: Takeaway", "Es Teh · Jumbo",
                         "2 x 5.000 10.000", "Nasi Goreng", "Catatan: pedas", "1 x 25.000 25.000",
                         "Subtotal 35.000", "Diskon -3.500", "Service 5% 1.575", "Pajak 10% 3.308",
                         "TOTAL 36.383", "Bayar 40.000", "Kembali 3.617", "Terima kasih"}));
    // Extraction folds the two spaces after "No"; the drawn text keeps them.
    EXPECT_TRUE(pdf.contains("(No  : SO-250115001) Tj"));
    const PdfProbe::PageInfo page = PdfProbe::pageInfo(pdf);
    EXPECT_EQ(page.pages, 1);
    // Roll paper 80 mm wide, in PDF points: 80 / 25.4 * 72 = 226.77.
    EXPECT_NEAR(page.width, 226.77, 0.01);
}

TEST(ReceiptServiceTest, FontsAreTheStandardHelveticaFacesWithoutEmbeddedFiles)
{
    const QString fonts =
        PdfProbe::run(QStringLiteral("pdffonts"), {}, ReceiptService::build(receipt()));
    // pdffonts prints a title row and a dashed rule before the fonts, so two rows are skipped.
    const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(rows.size(), 2) << fonts.toStdString();
    QStringList names;
    for (const QString &row : rows) {
        const QStringList cells = row.simplified().split(QLatin1Char(' '));
        names.append(cells.first());
        EXPECT_TRUE(row.contains(QStringLiteral("Type 1"))) << row.toStdString();
        EXPECT_TRUE(row.contains(QStringLiteral(" no "))) << row.toStdString(); // emb = no
    }
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold")}));
    // /FontFile also begins the keys /FontFile2 and /FontFile3, so one search covers each way a
    // PDF embeds a font.
    EXPECT_FALSE(ReceiptService::build(receipt()).contains("/FontFile"));
}

TEST(ReceiptServiceTest, PageIsAsTallAsItsContent)
{
    // These lines have neither variant nor note, so each adds the same height and the page height
    // follows from the count.
    const auto heightWith = [](int count) {
        QList<ReceiptLine> lines;
        for (int i = 0; i < count; ++i)
            lines.append(
                {QStringLiteral("Kopi %1").arg(i), std::nullopt, 1, 1000, 1000, std::nullopt});
        return PdfProbe::pageInfo(ReceiptService::build(receipt(paidOrder(), lines)));
    };
    const PdfProbe::PageInfo two = heightWith(2);
    const PdfProbe::PageInfo three = heightWith(3);
    const PdfProbe::PageInfo forty = heightWith(40);
    const double perLine = three.height - two.height;
    // With a page of fixed height perLine would be 0 and the sum below would still hold; this
    // rules that out.
    EXPECT_GT(perLine, 10);
    EXPECT_EQ(forty.pages, 1);
    EXPECT_NEAR(forty.height, two.height + 38 * perLine, 0.05);
    EXPECT_GT(forty.height, 842); // taller than an A4 page, still one page
}

TEST(ReceiptServiceTest, OptionalRowsFollowTheOrder)
{
    // Some amounts are absent and some are zero, and both must drop their row. The total stays at
    // the stored 36,383, although 35,000 plus 1,200 is 36,200: the receipt prints the stored total
    // and does not add it up.
    OrderRow unpaid = paidOrder();
    unpaid.paymentAmount.reset();
    unpaid.discountAmount = 0;
    unpaid.serviceChargeAmount.reset();
    unpaid.taxAmount = 0;
    unpaid.additionalCostAmount = 1200;
    const QStringList unpaidLines = PdfProbe::textLines(ReceiptService::build(receipt(unpaid)));
    for (const char *label : {"Bayar", "Kembali", "Diskon", "Service", "Pajak"}) {
        for (const QString &line : unpaidLines)
            EXPECT_FALSE(line.startsWith(QLatin1String(label))) << line.toStdString();
    }
    EXPECT_TRUE(inOrder(unpaidLines, {"Subtotal 35.000", "Biaya lain 1.200", "TOTAL 36.383"}));

    // Paid exactly: the change row stays and shows 0, unlike a zero discount or tax.
    OrderRow exact = paidOrder();
    exact.paymentAmount = exact.total;
    exact.loyaltyAccount = QStringLiteral("acc-1");
    exact.loyaltyDiscountAmount = 500;
    exact.loyaltyRedeemed = 5;
    exact.loyaltyEarned = 3;
    EXPECT_TRUE(inOrder(PdfProbe::textLines(ReceiptService::build(receipt(exact))),
                        {"Subtotal 35.000", "Loyalty -500", "Poin ditukar 5", "Poin diperoleh 3",
                         "Diskon -3.500", "Bayar 36.383", "Kembali 0"}));
}

TEST(ReceiptServiceTest, LogoIsDroppedWhenNotBase64AndFailsWhenNotAnImage)
{
    ReceiptDocument withLogo = receipt();
    withLogo.logo = pngBase64();
    EXPECT_TRUE(ReceiptService::build(withLogo).contains("/Subtype /Image"));

    ReceiptDocument invalid = receipt();
    invalid.logo = QStringLiteral("not base64 at all!");
    const QByteArray withoutLogo = ReceiptService::build(invalid);
    EXPECT_FALSE(withoutLogo.contains("/Subtype /Image"));
    EXPECT_TRUE(inOrder(PdfProbe::textLines(withoutLogo), {"Kedai Brindo", "TOTAL 36.383"}));

    // Valid base64 whose bytes are no picture: the build throws instead of dropping the logo.
    ReceiptDocument unreadable = receipt();
    unreadable.logo = QString::fromLatin1(QByteArray("plain bytes, no picture").toBase64());
    EXPECT_THROW((void)ReceiptService::build(unreadable), AppException);
}

TEST(ReceiptServiceTest, KitchenTicketListsLinesWithoutAmounts)
{
    const QByteArray pdf =
        ReceiptService::buildOrderTicket(QStringLiteral("Budi"), twoLines(), paidOrder());
    const QStringList lines = PdfProbe::textLines(pdf);
    EXPECT_TRUE(inOrder(lines, {"PESANAN", "No : SO-250115001", "Plg : Budi", "Tipe: Takeaway",
                                "Es Teh · Jumbo x2", "Nasi Goreng x1", "Catatan: pedas"}));
    for (const QString &line : lines) {
        // "5.000" is also part of "25.000" and "35.000", so this one text rules out both unit
        // prices and the subtotal.
        EXPECT_FALSE(line.contains(QStringLiteral("5.000"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("TOTAL"))) << line.toStdString();
    }
    // With an empty customer name the whole row goes, not just the name after its label.
    const QStringList anonymous =
        PdfProbe::textLines(ReceiptService::buildOrderTicket(QString(), twoLines(), paidOrder()));
    for (const QString &line : anonymous)
        EXPECT_FALSE(line.startsWith(QStringLiteral("Plg"))) << line.toStdString();
}

class RecordingPrinter final : public PdfPrinter
{
public:
    // Reports success each time, which is the value printPdf() is expected to pass on.
    bool print(const QByteArray &pdf, const QString &) override
    {
        printed.append(pdf);
        return true;
    }
    QList<QByteArray> printed;
};

TEST(ReceiptServiceTest, PrintHandsTheBytesOverUnchanged)
{
    RecordingPrinter printer;
    const QByteArray pdf = ReceiptService::build(receipt());
    EXPECT_TRUE(ReceiptService::printPdf(printer, pdf, QStringLiteral("SO-250115001")));
    ASSERT_EQ(printer.printed.size(), 1);
    EXPECT_EQ(printer.printed.first(), pdf);
}

} // namespace

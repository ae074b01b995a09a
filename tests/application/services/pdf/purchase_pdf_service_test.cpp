/*
 * Checks the purchase note as a PDF, built in memory, painted on a QPrinter or handed to a
 * printing interface. The helpers make a purchase and its lines; PdfProbe then reads page size and
 * text back out of the finished bytes, so the tests see what a reader would see.
 */
#include "application/services/pdf/purchase_pdf_service.h"

#include "foundation/utils/money.h"
#include "application/services/pdf/pdf_output.h"
#include "support/pdf_probe.h"
#include "support/tz_guard.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

PurchaseRow purchase(std::optional<QString> phone)
{
    PurchaseRow row{};
    row.id = "pu1";
    row.number = "PB-0001";
    row.supplierName = "Toko Abadi";
    row.supplierPhone = std::move(phone);
    // Not the sum of the lines: two lines of 240,000 make 480,000, yet the note must show
    // 1,440,000. The total comes from the purchase.
    row.total = 1'440'000;
    row.status = "Completed";
    // Made from local time, so the expected clock time holds in whatever zone is set when this
    // runs.
    row.createdAt = QDateTime(QDate(2026, 3, 10), QTime(12, 0, 5)).toSecsSinceEpoch();
    return row;
}

QList<PurchaseLineDetail> lines(int count)
{
    QList<PurchaseLineDetail> out;
    for (int i = 0; i < count; ++i)
        out << PurchaseLineDetail{
            QStringLiteral("Kopi %1").arg(i + 1), 2, 120000, 240000, QStringLiteral("Dus"), 24};
    return out;
}

TEST(PurchasePdfServiceTest, OnePageNoteCarriesTheHeadingTableAndTotal)
{
    // Has to stand before purchase() is called, so that the timestamp is made and printed in the
    // same zone.
    TzGuard zone("Asia/Jakarta");
    const QByteArray pdf = PurchasePdfService::build("Toko Maju", lines(2), purchase("0812"));
    const PdfProbe::PageInfo info = PdfProbe::pageInfo(pdf);
    EXPECT_EQ(info.pages, 1);
    // A4 in points, with half a point of tolerance for rounding.
    EXPECT_NEAR(info.width, 595.28, 0.5);
    EXPECT_NEAR(info.height, 841.89, 0.5);
    const QStringList text = PdfProbe::textLines(pdf);
    // Each text must match a whole extracted line, so the columns of a table row are checked
    // together and in order.
    for (const QString &expected :
         {QStringLiteral("Toko Maju"), QStringLiteral("Nota Pembelian"),
          QStringLiteral("No : PB-0001"), QStringLiteral("Supplier: Toko Abadi"),
          QStringLiteral("Telepon : 0812"), QStringLiteral("Tanggal : 10/03/2026 12:00:05"),
          QStringLiteral("Item Qty Harga Subtotal"),
          QStringLiteral("Kopi 1 2 %1 %2")
              .arg(Money::plain(qint64(120000)), Money::plain(qint64(240000))),
          QStringLiteral("Total: ") + Money::format(qint64(1'440'000)).simplified()})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.join('\n').toStdString();
}

TEST(PurchasePdfServiceTest, NoPhoneNoPhoneLineAndLongTablesContinueWithTheirHeader)
{
    const QByteArray pdf = PurchasePdfService::build("Toko Maju", lines(90), purchase({}));
    const QStringList text = PdfProbe::textLines(pdf);
    EXPECT_FALSE(text.join('\n').contains("Telepon"));
    const PdfProbe::PageInfo info = PdfProbe::pageInfo(pdf);
    EXPECT_GE(info.pages, 2);
    // As many headers as pages: the table repeats its header when it continues.
    EXPECT_EQ(text.count("Item Qty Harga Subtotal"), info.pages);
    EXPECT_TRUE(
        text.contains(QStringLiteral("Kopi 90 2 %1 %2")
                          .arg(Money::plain(qint64(120000)), Money::plain(qint64(240000)))));
    // The total comes once the table is through, as the last text of the document.
    EXPECT_TRUE(text.last().startsWith("Total: ")) << text.last().toStdString();
}

TEST(PurchasePdfServiceTest, PaintsTheSameNoteOnAPrinter)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("note.pdf"));
    // Margins of 56.69 points are 20 mm.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(56.69, 56.69, 56.69, 56.69), QPageLayout::Point));
    EXPECT_EQ(PurchasePdfService::paint(printer, "Toko Maju", lines(3), purchase("0812")), 1);
    QFile file(dir.filePath("note.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList text = PdfProbe::textLines(file.readAll());
    EXPECT_TRUE(text.contains("Nota Pembelian"));
    EXPECT_TRUE(text.contains("Supplier: Toko Abadi"));
}

class RecordingPrinter final : public PdfPrinter
{
public:
    // Keeps what it was handed and reports success, so the test can compare bytes and job name.
    bool print(const QByteArray &pdf, const QString &jobName) override
    {
        bytes = pdf;
        job = jobName;
        return true;
    }
    QByteArray bytes;
    QString job;
};

TEST(PurchasePdfServiceTest, PrintHandsTheBytesOnUnchanged)
{
    RecordingPrinter printer;
    const QByteArray pdf = PurchasePdfService::build("Toko Maju", lines(1), purchase({}));
    EXPECT_TRUE(PurchasePdfService::printPdf(printer, pdf));
    // The service must pass on the finished document and not build it again.
    EXPECT_EQ(printer.bytes, pdf);
    EXPECT_EQ(printer.job, "Nota Pembelian");
}

} // namespace

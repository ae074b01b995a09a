/*
 * Lays out the customer receipt and the kitchen ticket line by line on a narrow PDF column. Both
 * set up the same roll width and margins and add texts, rules and rows from top to bottom, so the
 * order of the calls is the order on paper. The receipt adds logo, prices and totals; the ticket
 * keeps to order data, items, quantities and notes in larger type. Amounts come from the stored
 * order and lines, and only the change is calculated here.
 */
#include "application/checkout/receipt_service.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "domain/loyalty/loyalty_receipt.h"
#include "application/services/pdf/pdf_column_document.h"
#include "application/services/pdf/pdf_output.h"

#include <QImage>

namespace {

using Align = PdfColumnDocument::Align;

// Millimetres to PDF points: 80 / 25.4 gives about 3.15 inches, and times 72 about 226.8 points.
constexpr double rollWidth = 80.0 / 25.4 * 72.0;
constexpr PdfColumnDocument::Margins rollMargins{10, 10, 8, 8};

QString createdText(const OrderRow &order)
{
    // An order without a creation time shows the current time, so printing it again gives a
    // different date line.
    return DateX::dateTime(order.createdAt.value_or(Clock::nowUnix()));
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

void amountRow(PdfColumnDocument &doc, const QString &label, qint64 amount, bool negative = false)
{
    // Zero and negative amounts leave no row. A deduction is passed as a positive amount with the
    // negative flag: 5000 gets a minus sign in front, while -5000 would not be printed at all.
    if (amount <= 0)
        return;
    doc.labelValue(label, (negative ? QStringLiteral("-") : QString()) + Money::plain(amount),
                   PdfFont::Helvetica, 8);
}

} // namespace

std::optional<QByteArray> ReceiptService::decodeImageBytes(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // Text beyond ASCII cannot be Base64 and is turned down here, before toLatin1, which cannot
    // represent every character.
    for (const QChar c : *text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    // Without the abort option Qt skips illegal characters and decodes the rest. With it a single
    // stray one, even a space or line break, voids the whole text.
    const auto decoded =
        QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

QByteArray ReceiptService::build(const ReceiptDocument &document)
{
    const OrderRow &order = document.order;
    PdfColumnDocument doc(rollWidth, rollMargins);

    // Text that is no Base64 just gives a receipt without a logo; text that decodes but is no
    // image stops the whole receipt with an error.
    if (const std::optional<QByteArray> logo = decodeImageBytes(document.logo)) {
        const QImage image = QImage::fromData(*logo);
        if (image.isNull())
            throw AppException(QStringLiteral("Format gambar logo tidak dikenali."));
        doc.image(image, 56);
        doc.space(4);
    }
    doc.text(document.businessName, PdfFont::HelveticaBold, 13, Align::Center);
    if (hasText(document.header))
        doc.text(*document.header, PdfFont::Helvetica, 8, Align::Center);
    doc.space(6);
    doc.text(QStringLiteral("No  : ") + order.number, PdfFont::Helvetica, 8);
    doc.text(QStringLiteral("Tgl : ") + createdText(order), PdfFont::Helvetica, 8);
    // The type label also depends on whether the order has a dining table, not only on its stored
    // type.
    doc.text(QStringLiteral("Tipe: ")
                 + orderTypeLabel(order.orderType, order.diningTable.has_value()),
             PdfFont::Helvetica, 8);
    doc.rule();

    for (const ReceiptLine &line : document.lines) {
        doc.text(receiptLineTitle(line), PdfFont::Helvetica, 8);
        if (hasText(line.note))
            doc.text(QStringLiteral("  Catatan: ") + *line.note, PdfFont::Helvetica, 7);
        // Quantity and unit price stand on the left and the stored line subtotal on the right. The
        // subtotal is not recalculated, so it need not equal quantity times price.
        doc.labelValue(QString::number(line.qty) + QStringLiteral(" x ") + Money::plain(line.price),
                       Money::plain(line.subtotal), PdfFont::Helvetica, 8);
    }
    doc.rule();

    // Subtotal and total are printed even when zero, unlike the rows between them that go through
    // amountRow.
    doc.labelValue(QStringLiteral("Subtotal"), Money::plain(order.subtotal), PdfFont::Helvetica, 8);
    amountRow(doc, QStringLiteral("Loyalty"), order.loyaltyDiscountAmount.value_or(0), true);
    // The fields are filled by position, so their order here must match the struct's declaration.
    const LoyaltyReceiptOrder loyalty{order.status,        order.loyaltyState,
                                      order.loyaltyReason, order.loyaltyAccount,
                                      order.loyaltyEarned, order.loyaltyRedeemed};
    for (const LoyaltyReceiptLine &row : loyaltyReceiptLines(loyalty))
        doc.labelValue(row.first, row.second, PdfFont::Helvetica, 8);
    amountRow(doc, QStringLiteral("Diskon"), order.discountAmount.value_or(0), true);
    amountRow(doc, QStringLiteral("Biaya lain"), order.additionalCostAmount.value_or(0));
    // The percentage only labels the row and the amount decides whether it appears: 5 with 2500
    // prints "Service 5%", while 5 with an amount of 0 prints nothing. A missing percentage reads
    // as 0.
    amountRow(doc, QStringLiteral("Service %1%").arg(order.serviceChargePercentage.value_or(0)),
              order.serviceChargeAmount.value_or(0));
    amountRow(doc, QStringLiteral("Pajak %1%").arg(order.taxPercentage.value_or(0)),
              order.taxAmount.value_or(0));
    doc.labelValue(QStringLiteral("TOTAL"), Money::plain(order.total), PdfFont::HelveticaBold, 10);
    // Orders without a recorded payment have neither row. Otherwise the change is derived: 50000
    // paid on a total of 42000 gives 8000, and an exact payment gives 0.
    if (order.paymentAmount) {
        doc.labelValue(QStringLiteral("Bayar"), Money::plain(*order.paymentAmount),
                       PdfFont::Helvetica, 8);
        doc.labelValue(QStringLiteral("Kembali"), Money::plain(*order.paymentAmount - order.total),
                       PdfFont::Helvetica, 8);
    }
    doc.rule();
    if (hasText(document.footer))
        doc.text(*document.footer, PdfFont::Helvetica, 8, Align::Center);
    return doc.toPdf();
}

QByteArray ReceiptService::buildOrderTicket(const std::optional<QString> &customerName,
                                            const QList<ReceiptLine> &lines, const OrderRow &order)
{
    // The ticket shares the receipt's roll format but carries no logo, business name or prices.
    PdfColumnDocument doc(rollWidth, rollMargins);
    doc.text(QStringLiteral("PESANAN"), PdfFont::HelveticaBold, 14, Align::Center);
    doc.space(6);
    doc.text(QStringLiteral("No  : ") + order.number, PdfFont::Helvetica, 9);
    doc.text(QStringLiteral("Tgl : ") + createdText(order), PdfFont::Helvetica, 9);
    if (hasText(customerName))
        doc.text(QStringLiteral("Plg : ") + *customerName, PdfFont::Helvetica, 9);
    doc.text(QStringLiteral("Tipe: ")
                 + orderTypeLabel(order.orderType, order.diningTable.has_value()),
             PdfFont::Helvetica, 9);
    doc.rule();
    for (const ReceiptLine &line : lines) {
        // Title and quantity share one row, the quantity in bold: three pieces show as "x3".
        doc.textBeside(receiptLineTitle(line), PdfFont::Helvetica, 11,
                       QStringLiteral("x") + QString::number(line.qty), PdfFont::HelveticaBold, 11,
                       8, 2);
        // The extra space follows only a note, which keeps it apart from the next item.
        if (hasText(line.note)) {
            doc.text(QStringLiteral("Catatan: ") + *line.note, PdfFont::Helvetica, 9, Align::Left,
                     4);
            doc.space(2);
        }
    }
    doc.rule();
    return doc.toPdf();
}

bool ReceiptService::printPdf(PdfPrinter &printer, const QByteArray &bytes, const QString &jobName)
{
    return printer.print(bytes, jobName);
}

#pragma once

#include "data/local/tables/order_tables.h"
#include "domain/checkout/receipt_line.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class PdfPrinter;

// What the customer receipt is built from.
struct ReceiptDocument
{
    QString businessName;
    std::optional<QString> footer;
    std::optional<QString> header;
    QList<ReceiptLine> lines;
    std::optional<QString> logo; // Base64 image text
    OrderRow order;
};

// The customer receipt and the kitchen ticket of a stored order, as one-page PDFs for an 80 mm
// roll whose page is as tall as its content.
namespace ReceiptService {

// Throws AppException when the logo decodes to bytes that are no readable image.
[[nodiscard]] QByteArray build(const ReceiptDocument &document);
[[nodiscard]] QByteArray buildOrderTicket(const std::optional<QString> &customerName,
                                          const QList<ReceiptLine> &lines, const OrderRow &order);
// The bytes go to the print dialog unchanged; false when the user cancels.
bool printPdf(PdfPrinter &printer, const QByteArray &bytes, const QString &jobName);
// Standard Base64 to bytes; none for no text, invalid Base64 or an empty result.
[[nodiscard]] std::optional<QByteArray> decodeImageBytes(const std::optional<QString> &text);

} // namespace ReceiptService

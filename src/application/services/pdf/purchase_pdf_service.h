#pragma once

#include "data/local/tables/purchase_tables.h"
#include "domain/purchase/purchase_models.h"

#include <QByteArray>
#include <QList>
#include <QString>

class PdfPrinter;
class QPagedPaintDevice;

// The purchase note "Nota Pembelian": A4 portrait with 2 cm margins, the heading lines, the
// table of lines and the total. A note that fits one page is exactly one page; longer tables
// continue on the next pages with their header repeated, the total after the last row.
// Safe to call off the GUI thread; throws AppException when the document cannot be written.
class PurchasePdfService final
{
public:
    static constexpr double pageMargin = 56.69;

    [[nodiscard]] static QByteArray build(const QString &businessName,
                                          const QList<PurchaseLineDetail> &lines,
                                          const PurchaseRow &purchase);
    // Paints the note on a device already set to its page layout; returns the pages used.
    static int paint(QPagedPaintDevice &device, const QString &businessName,
                     const QList<PurchaseLineDetail> &lines, const PurchaseRow &purchase);
    // Hands the note to the system print dialog; false when the user cancels.
    static bool printPdf(PdfPrinter &printer, const QByteArray &pdf);
};

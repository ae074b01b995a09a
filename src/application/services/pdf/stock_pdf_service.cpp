/*
 * Turns a list of stock balances into a PDF report. One pass over the rows yields the totals,
 * which go into a title block; a table follows, or a single notice when there are no rows. Blocks
 * and cells are handed to the flow document as callbacks, and toPdf then produces the bytes or
 * reports failure with the shared message.
 */
#include "application/services/pdf/stock_pdf_service.h"

#include "foundation/utils/date_x.h"
#include "application/services/pdf/pdf_flow_document.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <algorithm>

namespace {

// Exclusive limit: a balance of 5 counts as low and 6 does not. Zero and negative balances count
// too.
constexpr qint64 kLowBelow = 6;
const QString kFailed = QStringLiteral("Gagal membuat PDF stok");

using Doc = PdfFlowDocument;

// Business name and "Laporan Stok" with the creation time at the right, a rule, the figures.
Doc::Block titleBlock(const QString &businessName, const QString &figuresLine)
{
    // The time is taken once, outside the callback, so each call of the block measures and draws
    // the same text.
    const QString created = QStringLiteral("Dibuat ") + DateX::dateTime(DateX::nowUnix());
    // Captures by value because the callback outlives this function's arguments. It returns the
    // height used, and a null painter asks for that height alone.
    return [=](QPainter *painter, const QPaintDevice &device, double width) {
        const QFont createdFont = Doc::font(8);
        const double createdWidth =
            QFontMetricsF(createdFont, &device).horizontalAdvance(created) + 2;
        // The name gets what the date leaves, less a gap of 12: with a width of 500 and a date of
        // 120 that is 368. The lower bound of 0 avoids a negative width on a narrow page.
        double y =
            Doc::line(painter, device, QRectF(0, 0, std::max(0.0, width - createdWidth - 12), 100),
                      Doc::font(18, true), Qt::black, Qt::AlignLeft, businessName);
        (void)Doc::line(painter, device, QRectF(width - createdWidth, 0, createdWidth, 100),
                        createdFont, Doc::muted, Qt::AlignRight, created);
        y += Doc::line(painter, device, QRectF(0, y, width, 100), Doc::font(11), Qt::black,
                       Qt::AlignLeft, QStringLiteral("Laporan Stok"));
        y += 8;
        // Only the drawing needs a painter; y advances either way, so measured and drawn heights
        // agree.
        if (painter) {
            painter->setPen(QPen(QColor(200, 200, 200), 0.8));
            painter->drawLine(QPointF(0, y), QPointF(width, y));
        }
        y += 8;
        y += Doc::line(painter, device, QRectF(0, y, width, 100), Doc::font(11, true), Qt::black,
                       Qt::AlignLeft, figuresLine);
        return y + 12;
    };
}

} // namespace

QByteArray StockPdfService::build(const QString &businessName, const QList<ItemBalance> &rows)
{
    qint64 total = 0;
    qint64 low = 0;
    for (const ItemBalance &row : rows) {
        total += row.balance;
        low += row.balance < kLowBelow ? 1 : 0;
    }
    Doc document(QStringLiteral("Laporan Stok"));
    document.addBlock(
        titleBlock(businessName, QStringLiteral("%1 item • Total stok %2 • Menipis %3")
                                     .arg(rows.size())
                                     .arg(total)
                                     .arg(low)));
    if (rows.isEmpty()) {
        document.addBlock([](QPainter *painter, const QPaintDevice &device, double width) {
            (void)Doc::line(painter, device, QRectF(0, 0, width, 14), Doc::font(9), Doc::muted,
                            Qt::AlignLeft, QStringLiteral("Tidak ada item ber-stok."));
            // The fixed height matches the 14 high rectangle above, whatever the line itself
            // reports.
            return 14.0;
        });
        return document.toPdf(kFailed);
    }
    Doc::Table table;
    // The order here must match the order of the strings returned by the cells callback below.
    table.columns = {
        {QStringLiteral("No"), 0, 34, Qt::AlignRight, Qt::AlignRight},
        {QStringLiteral("Produk"), 0.6, 0, Qt::AlignLeft, Qt::AlignHCenter},
        {QStringLiteral("Varian"), 0.4, 0, Qt::AlignLeft, Qt::AlignHCenter},
        {QStringLiteral("Stok"), 0, 60, Qt::AlignRight, Qt::AlignRight},
        {QStringLiteral("Status"), 0, 70, Qt::AlignHCenter, Qt::AlignHCenter},
    };
    table.rowCount = rows.size();
    // Holds rows by reference, which is valid because toPdf runs before build returns; the
    // document must not be kept beyond that.
    table.cells = [&rows](qsizetype i) {
        const ItemBalance &row = rows.at(i);
        return QStringList{QString::number(i + 1), row.productName,
                           row.itemName.isEmpty() ? QStringLiteral("-") : row.itemName,
                           QString::number(row.balance), stockStatusText(row.balance)};
    };
    document.addTable(std::move(table));
    return document.toPdf(kFailed);
}

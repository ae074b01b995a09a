/*
 * Lays out the order list of one filter as a PDF and returns its bytes. The build method gives a
 * PdfFlowDocument its running header, a title block and then either a table or a one-line notice,
 * and toPdf turns that into the result. The title block is a closure that works out its own height
 * while it draws, and table rows are turned into text one at a time through a callback. The small
 * text helpers settle how a period, a status and a file name read.
 */
#include "application/transactions/transactions_pdf_service.h"

#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "application/services/pdf/pdf_flow_document.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <algorithm>

namespace {

// Handed to both toPdf calls, so an empty list and a full one fail with the same text.
const QString kFailed = QStringLiteral("Gagal membuat PDF transaksi");
const QString kEnDash = QStringLiteral(" – ");

using Doc = PdfFlowDocument;

// The business and the status at the left; the period label, the period and the creation time
// at the right; a rule; the count and total.
Doc::Block titleBlock(const QString &businessName, const TxFilter &filter, const QString &figures)
{
    const QString subtitle =
        QStringLiteral("Daftar Transaksi — ") + txStatusFilterLabel(filter.status);
    const QString period = TransactionsPdfService::periodText(filter);
    const QString created = QStringLiteral("Dibuat ") + DateX::dateTime(DateX::nowUnix());
    const QString label = filter.periodLabel;
    // Captures by value, because the block is returned and runs after these locals are gone. It
    // must also work without a painter, when only the height is wanted.
    return [=](QPainter *painter, const QPaintDevice &device, double width) {
        const QFont labelFont = Doc::font(12, true);
        const QFont periodFont = Doc::font(9);
        const QFont createdFont = Doc::font(8);
        // The right column is as wide as its widest line plus 2, but at most half the page. With a
        // width of 500 and a widest line of 120 it gets 122 and the left column 500 - 122 - 12 =
        // 366; a widest line of 300 is cut to 250, leaving 238.
        const double right = std::min(
            width / 2, std::max({QFontMetricsF(labelFont, &device).horizontalAdvance(label),
                                 QFontMetricsF(periodFont, &device).horizontalAdvance(period),
                                 QFontMetricsF(createdFont, &device).horizontalAdvance(created)})
                           + 2);
        // The 12 is the gap between the columns. The lower bound keeps the width from turning
        // negative on a very narrow device, such as one of width 20 with the right column at 10.
        const double left = std::max(0.0, width - right - 12);
        double y = Doc::line(painter, device, QRectF(0, 0, left, 100), Doc::font(18, true),
                             Qt::black, Qt::AlignLeft, businessName);
        y += Doc::line(painter, device, QRectF(0, y, left, 100), Doc::font(11), Qt::black,
                       Qt::AlignLeft, subtitle);
        // The right column keeps its own running height in r, since both columns start at the top
        // and their lines differ in height.
        double r = Doc::line(painter, device, QRectF(width - right, 0, right, 100), labelFont,
                             Qt::black, Qt::AlignRight, label);
        r += Doc::line(painter, device, QRectF(width - right, r, right, 100), periodFont, Qt::black,
                       Qt::AlignRight, period);
        r += Doc::line(painter, device, QRectF(width - right, r, right, 100), createdFont,
                       Doc::muted, Qt::AlignRight, created);
        // The rule goes below the taller column, so neither side can run into it.
        y = std::max(y, r) + 6;
        // Line calls take a null painter, but this direct drawing needs the check; y advances the
        // same way in both cases, so measured and drawn heights agree.
        if (painter) {
            painter->setPen(QPen(Qt::black, 1));
            painter->drawLine(QPointF(0, y), QPointF(width, y));
        }
        y += 7;
        y += Doc::line(painter, device, QRectF(0, y, width, 100), Doc::font(11, true), Qt::black,
                       Qt::AlignLeft, figures);
        // The extra 12 is the space between the figures and whatever block or table follows.
        return y + 12;
    };
}

// The cells must stay in the order of the columns set up in build: number, date, customer, method,
// status, total.
QStringList cellsOf(const TransactionListItem &order)
{
    // The label wins over the raw method, and an empty text counts as missing: an empty label with
    // the method "cash" prints "cash", and with neither present the dash stays.
    QString method = QStringLiteral("-");
    if (order.paymentLabel && !order.paymentLabel->isEmpty())
        method = *order.paymentLabel;
    else if (order.paymentMethod && !order.paymentMethod->isEmpty())
        method = *order.paymentMethod;
    return {order.number,
            order.createdAt ? DateX::dateTime(*order.createdAt) : QStringLiteral("-"),
            order.customerName.value_or(QStringLiteral("Umum")),
            method,
            TransactionsPdfService::statusText(order.status),
            Money::format(order.total)};
}

} // namespace

QString TransactionsPdfService::periodText(const TxFilter &filter)
{
    // Compares the printed dates, not the seconds, so 08:00 and 17:00 of one day give a single
    // date.
    const QString from = DateX::date(filter.from);
    const QString to = DateX::date(filter.to);
    return from == to ? from : from + kEnDash + to;
}

QString TransactionsPdfService::statusText(const std::optional<QString> &status)
{
    return status ? txStatusLabel(*status) : QStringLiteral("-");
}

QString TransactionsPdfService::fileName(const TxFilter &filter)
{
    // Slashes would be read as folders in a path, so 05/03/2024 becomes transaksi-05-03-2024.pdf.
    // Only the first day enters the name; filters starting on the same day share it.
    return QStringLiteral("transaksi-")
           + DateX::date(filter.from).replace(QLatin1Char('/'), QLatin1Char('-'))
           + QStringLiteral(".pdf");
}

QByteArray TransactionsPdfService::build(const QString &businessName, const TxFilter &filter,
                                         const QList<TransactionListItem> &orders,
                                         const TxSummary &summary)
{
    Doc document(QStringLiteral("Daftar Transaksi"));
    document.setRunningHeader(businessName + QStringLiteral(" — Daftar Transaksi"));
    document.addBlock(titleBlock(businessName, filter,
                                 QStringLiteral("%1 transaksi • Total %2")
                                     .arg(summary.count)
                                     .arg(Money::format(summary.total))));
    // An empty list still gets its title block with the count and total, but a notice takes the
    // place of the table.
    if (orders.isEmpty()) {
        document.addBlock([](QPainter *painter, const QPaintDevice &device, double width) {
            return Doc::line(painter, device, QRectF(0, 0, width, 100), Doc::font(9), Doc::muted,
                             Qt::AlignLeft, QStringLiteral("Tidak ada transaksi pada filter ini."));
        });
        return document.toPdf(kFailed);
    }
    Doc::Table table;
    // Each column sets just one of its two numbers and leaves the other 0. The fractions 0.34,
    // 0.38 and 0.28 add up to 1, so raising one means lowering another.
    table.columns = {
        {QStringLiteral("No"), 0.34, 0, Qt::AlignLeft, Qt::AlignLeft},
        {QStringLiteral("Tanggal"), 0, 108, Qt::AlignLeft, Qt::AlignLeft},
        {QStringLiteral("Pelanggan"), 0.38, 0, Qt::AlignLeft, Qt::AlignLeft},
        {QStringLiteral("Metode"), 0.28, 0, Qt::AlignLeft, Qt::AlignLeft},
        {QStringLiteral("Status"), 0, 62, Qt::AlignHCenter, Qt::AlignHCenter},
        {QStringLiteral("Total"), 0, 80, Qt::AlignRight, Qt::AlignRight},
    };
    table.rowCount = orders.size();
    // Holding orders by reference is enough because toPdf runs before build returns and the
    // document does not outlive this call.
    table.cells = [&orders](qsizetype i) { return cellsOf(orders.at(i)); };
    table.fontSize = 8.5;
    table.verticalPadding = 2;
    table.wrap = false; // every row one line, 16 pt high
    document.addTable(std::move(table));
    return document.toPdf(kFailed);
}

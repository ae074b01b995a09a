/*
 * Draws a purchase note with QPainter and returns it as PDF bytes. build sets up a writer over a
 * memory buffer and calls paint, which measures the device's printable area and hands it to a
 * NoteLayout; paint can also be called alone with another paged device. NoteLayout works from the
 * top down through one cursor, m_y: each line or row draws at it and then moves it on, so the
 * calls must come in reading order. Table rows are measured before drawing so that a page break
 * falls between them.
 */
#include "application/services/pdf/purchase_pdf_service.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "application/services/pdf/pdf_output.h"
#include "application/services/pdf/pdf_text_font.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>

#include <array>

namespace {

// At 72 dots per inch one device pixel is one point, so the unit that paint works out is 1.
constexpr int kResolution = 72;
constexpr double kCellPadding = 4;

QFont font(double size, bool bold = false)
{
    return pdfTextFont(size, bold);
}

using Cells = std::array<QString, 4>;
// Item takes what the three number columns leave.
constexpr std::array<double, 4> kShares{0.46, 0.12, 0.2, 0.22};

const Cells &headerCells()
{
    static const Cells cells{QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Harga"),
                             QStringLiteral("Subtotal")};
    return cells;
}

// Top alignment keeps short cells level with the first line of a wrapped one.
Qt::Alignment alignOf(size_t column)
{
    return (column == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop;
}

class NoteLayout
{
public:
    // width, height and unit (one point) in device pixels.
    NoteLayout(QPainter &painter, QPagedPaintDevice &device, double width, double height,
               double unit)
        : m_painter(painter)
        , m_device(device)
        , m_width(width)
        , m_height(height)
        , m_unit(unit)
    {}

    int paint(const QString &businessName, const QList<PurchaseLineDetail> &lines,
              const PurchaseRow &purchase)
    {
        line(businessName, font(18, true));
        line(QStringLiteral("Nota Pembelian"), font(12));
        m_y += 12 * m_unit;
        const QFont body = font(11);
        line(QStringLiteral("No      : ") + purchase.number, body);
        line(QStringLiteral("Supplier: ") + purchase.supplierName, body);
        const QString phone = purchase.supplierPhone.value_or(QString());
        if (!phone.isEmpty())
            line(QStringLiteral("Telepon : ") + phone, body);
        line(QStringLiteral("Tanggal : ") + DateX::dateTime(purchase.createdAt), body);
        m_y += 16 * m_unit;

        row(headerCells(), font(10, true));
        const QFont cell = font(10);
        for (const PurchaseLineDetail &detail : lines) {
            const Cells cells{detail.name, QString::number(detail.qty), Money::plain(detail.price),
                              Money::plain(detail.subtotal)};
            const double height = rowHeight(cells, cell);
            // The row is measured first, since drawn text cannot be moved. With 728 pixels of
            // page, m_y at 700 and a row of 30, the end would be 730, so the row goes to a new
            // page below a fresh header row.
            if (m_y + height > m_height) {
                newPage();
                row(headerCells(), font(10, true));
            }
            row(cells, cell);
        }
        const QFont totalFont = font(14, true);
        const double totalHeight = QFontMetricsF(totalFont, &m_device).height();
        // The 12 point gap counts in the test but is dropped after a page break, where the total
        // starts at the top.
        if (m_y + 12 * m_unit + totalHeight > m_height)
            newPage();
        else
            m_y += 12 * m_unit;
        m_painter.setFont(totalFont);
        m_painter.drawText(QRectF(0, m_y, m_width, totalHeight), Qt::AlignRight | Qt::AlignTop,
                           QStringLiteral("Total: ") + Money::format(purchase.total.value_or(0)));
        return m_pages;
    }

private:
    void line(const QString &text, const QFont &f)
    {
        const double height = QFontMetricsF(f, &m_device).height();
        m_painter.setFont(f);
        m_painter.drawText(QRectF(0, m_y, m_width, height), Qt::AlignLeft | Qt::AlignTop, text);
        m_y += height;
    }

    double rowHeight(const Cells &cells, const QFont &f) const
    {
        const QFontMetricsF metrics(f, &m_device);
        // Starting from one line keeps a row of empty cells from collapsing.
        double height = metrics.height();
        for (size_t i = 0; i < cells.size(); ++i) {
            // The box is practically endless in height, so only the width limits the text and the
            // wrapped height comes out in full. On a page 480 wide the first column is 220.8, less
            // 4 of padding on each side: 212.8 at unit 1.
            const QRectF box =
                metrics.boundingRect(QRectF(0, 0, columnWidth(i) - 2 * pad(), 1e9),
                                     int(alignOf(i)) | Qt::TextWordWrap, cells.at(i));
            height = std::max(height, box.height());
        }
        return height + 2 * pad();
    }

    double pad() const { return kCellPadding * m_unit; }

    double columnWidth(size_t column) const { return m_width * kShares.at(column); }

    // Uses the same rowHeight as the page test in paint, so the space reserved and the space used
    // agree.
    void row(const Cells &cells, const QFont &f)
    {
        const double height = rowHeight(cells, f);
        m_painter.setFont(f);
        double x = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            const double w = columnWidth(i);
            m_painter.drawText(QRectF(x + pad(), m_y + pad(), w - 2 * pad(), height),
                               int(alignOf(i)) | Qt::TextWordWrap, cells.at(i));
            x += w;
        }
        m_y += height;
        m_painter.drawLine(QPointF(0, m_y), QPointF(m_width, m_y));
    }

    void newPage()
    {
        m_device.newPage();
        ++m_pages;
        m_y = 0;
    }

    QPainter &m_painter;
    QPagedPaintDevice &m_device;
    double m_width;
    double m_height;
    double m_unit;
    double m_y = 0;
    // Starts at 1 because a painter begins on a first page without newPage.
    int m_pages = 1;
};

} // namespace

int PurchasePdfService::paint(QPagedPaintDevice &device, const QString &businessName,
                              const QList<PurchaseLineDetail> &lines, const PurchaseRow &purchase)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw AppException(QStringLiteral("Gagal membuat dokumen"));
    // Laid out in device pixels; fonts take their point sizes at the device's resolution.
    const int dpi = device.logicalDpiY();
    // The printable area leaves the margins out. At 300 dots per inch the unit is 300 / 72, about
    // 4.17, and a gap of 12 points is 50 pixels.
    const QRect page = device.pageLayout().paintRectPixels(dpi);
    NoteLayout layout(painter, device, page.width(), page.height(), dpi / 72.0);
    const int pages = layout.paint(businessName, lines, purchase);
    painter.end();
    return pages;
}

QByteArray PurchasePdfService::build(const QString &businessName,
                                     const QList<PurchaseLineDetail> &lines,
                                     const PurchaseRow &purchase)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        throw AppException(QStringLiteral("Gagal membuat dokumen"));
    {
        // The block destroys the writer before the buffer is closed and bytes is read. Resolution
        // and page layout are set before paint, which reads both from the device.
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setTitle(QStringLiteral("Nota Pembelian"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(pageMargin, pageMargin, pageMargin, pageMargin),
                                         QPageLayout::Point));
        (void)paint(writer, businessName, lines, purchase);
    }
    buffer.close();
    if (bytes.isEmpty())
        throw AppException(QStringLiteral("Gagal membuat dokumen"));
    return bytes;
}

bool PurchasePdfService::printPdf(PdfPrinter &printer, const QByteArray &pdf)
{
    return printer.print(pdf, QStringLiteral("Nota Pembelian"));
}

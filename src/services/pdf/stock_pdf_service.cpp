/*
 * Builds the stock report as PDF bytes: a title block with totals, then a striped five-column
 * table with a repeated header and a numbered footer on every page. The same walk over the rows
 * runs twice, first without a painter to count the pages, then with one to draw them, because each
 * footer shows the total. Both runs must therefore advance by identical heights, so measuring
 * happens outside the painter checks and only drawing inside them. Any failure to open, paint or
 * produce output ends in an exception.
 */
#include "services/pdf/stock_pdf_service.h"

#include "core/utils/app_exception.h"
#include "core/utils/date_x.h"
#include "services/pdf/pdf_text_font.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPdfWriter>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <array>

namespace {

// One unit is one point.
constexpr int kResolution = 72;
constexpr double kMargin = 28;
constexpr double kCellPadding = 5;
constexpr double kMinRowHeight = 16;
constexpr double kFooterHeight = 16;
// Balances under this count as low in the title figures: 5 is low and 6 is not, while zero and
// negative balances are low too.
constexpr qint64 kLowBelow = 6;
// Measured and drawn alike, so a wrapped cell gets the height it needs.
constexpr int kWrap = Qt::TextWordWrap;

const QColor kMuted(158, 158, 158);
const QColor kHeaderFill(238, 238, 238);
const QColor kStripeFill(245, 245, 245);

QFont font(double size, bool bold = false)
{
    return pdfTextFont(size, bold);
}

// A column takes its width either from the share or from the fixed value; the constructor looks at
// the fixed one only when the share is 0.
struct Column
{
    QString label;
    double share; // of the width left by the fixed columns; 0 for a fixed column
    double fixed;
    Qt::Alignment header;
    Qt::Alignment data;
};

// The shares must add up to 1 for the table to fill the page width. The fixed widths take 34 + 60
// + 70 = 164 points; on A4 with margins of 28 the page leaves 539, so 375 remain, split into 225
// for the product and 150 for the variant.
const std::array<Column, 5> kColumns = {{
    {QStringLiteral("No"), 0, 34, Qt::AlignRight, Qt::AlignRight},
    {QStringLiteral("Produk"), 0.6, 0, Qt::AlignHCenter, Qt::AlignLeft},
    {QStringLiteral("Varian"), 0.4, 0, Qt::AlignHCenter, Qt::AlignLeft},
    {QStringLiteral("Stok"), 0, 60, Qt::AlignRight, Qt::AlignRight},
    {QStringLiteral("Status"), 0, 70, Qt::AlignHCenter, Qt::AlignHCenter},
}};

using Cells = std::array<QString, 5>;

// The order of the cells must match kColumns, since widths and alignments are looked up by the
// same index. The position is the number printed in the row, starting at 1.
Cells cellsOf(int position, const ItemBalance &row)
{
    return {QString::number(position), row.productName,
            row.itemName.isEmpty() ? QStringLiteral("-") : row.itemName,
            QString::number(row.balance), stockStatusText(row.balance)};
}

// Lays the document out once to count the pages, then paints it with that count.
class Layout
{
public:
    // The writer needs its resolution and page layout set beforehand, because the page size and
    // the font metrics are taken from it here. The rows are kept by reference, so the caller's
    // list must outlive this object.
    Layout(QPdfWriter &writer, const QString &businessName, const QList<ItemBalance> &rows)
        : m_writer(writer)
        , m_businessName(businessName)
        , m_rows(rows)
        , m_width(writer.pageLayout().paintRect(QPageLayout::Point).width())
        , m_height(writer.pageLayout().paintRect(QPageLayout::Point).height())
        , m_cellFont(font(9))
        , m_headerFont(font(9, true))
        , m_cellMetrics(m_cellFont, &writer)
        , m_headerMetrics(m_headerFont, &writer)
    {
        double fixed = 0;
        for (const Column &column : kColumns)
            fixed += column.fixed;
        // Clamped so that a page narrower than the fixed columns gives zero, not negative, widths.
        const double flexible = std::max(0.0, m_width - fixed);
        for (size_t i = 0; i < kColumns.size(); ++i)
            m_columnWidths[i] =
                kColumns[i].share > 0 ? flexible * kColumns[i].share : kColumns[i].fixed;
        // Taken once, so both runs measure and print the same time even if the minute changes
        // between them.
        m_created = QStringLiteral("Dibuat ") + DateX::dateTime(DateX::nowUnix());
    }

    // The pages the document needs.
    int countPages() { return run(nullptr, 0); }

    void paint(QPainter &painter, int pageCount) { (void)run(&painter, pageCount); }

private:
    // Walks the document; paints when a painter is given. Returns the number of pages.
    int run(QPainter *painter, int pageCount)
    {
        // Pages are counted from 1, so even an empty report has one page with a footer.
        int page = 1;
        double y = title(painter);
        // Rows must end above the strip kept for the footer: on A4 that is 786 - 16 = 770 points.
        const double bottom = m_height - kFooterHeight;
        if (m_rows.isEmpty()) {
            if (painter) {
                painter->setFont(m_cellFont);
                painter->setPen(kMuted);
                painter->drawText(QRectF(0, y, m_width, 14), Qt::AlignLeft | Qt::AlignVCenter,
                                  QStringLiteral("Tidak ada item ber-stok."));
            }
            footer(painter, page, pageCount);
            return page;
        }
        // Measured once, since the header cells are the same on every page.
        const double headerHeight = rowHeight(headerCells(), m_headerMetrics);
        y = header(painter, y, headerHeight);
        for (int i = 0; i < m_rows.size(); ++i) {
            const Cells cells = cellsOf(i + 1, m_rows.at(i));
            const double height = rowHeight(cells, m_cellMetrics);
            // Right after a page break y equals headerHeight, so the second test keeps a row
            // taller than the page from breaking again and leaving a page with only a header. On
            // the first page the title pushes y further down, so even the first row may move on.
            if (y + height > bottom && y > headerHeight) {
                // The footer has to be drawn before the page is turned, as a finished page cannot
                // be painted again.
                footer(painter, page, pageCount);
                // The counting run must not add pages to the writer; it only raises the number.
                if (painter)
                    m_writer.newPage();
                ++page;
                y = header(painter, 0, headerHeight);
            }
            if (painter) {
                // The stripe follows the row's place in the whole list, not on its page, so the
                // pattern carries on across page breaks.
                if (i % 2 == 1)
                    painter->fillRect(QRectF(0, y, m_width, height), kStripeFill);
                drawCells(*painter, cells, y, height, m_cellFont, false);
            }
            y += height;
        }
        footer(painter, page, pageCount);
        return page;
    }

    // The title block; returns where the table starts.
    double title(QPainter *painter) const
    {
        // The fonts are measured against the writer, so the heights added to y are in the same
        // units as the drawing.
        const QFont nameFont = font(18, true);
        const QFont subtitleFont = font(11);
        const QFont figuresFont = font(11, true);
        const QFont createdFont = font(8);
        const QFontMetricsF name(nameFont, &m_writer);
        const QFontMetricsF subtitle(subtitleFont, &m_writer);
        const QFontMetricsF figures(figuresFont, &m_writer);
        const QFontMetricsF created(createdFont, &m_writer);

        qint64 total = 0;
        qint64 low = 0;
        for (const ItemBalance &row : m_rows) {
            total += row.balance;
            low += row.balance < kLowBelow ? 1 : 0;
        }
        const QString figuresLine = QStringLiteral("%1 item • Total stok %2 • Menipis %3")
                                        .arg(m_rows.size())
                                        .arg(total)
                                        .arg(low);
        const double createdWidth = created.horizontalAdvance(m_created) + 2;
        // The name gets what the creation time leaves, less a gap of 12, and is cut with an
        // ellipsis so the two never overlap on their shared line.
        const double nameWidth = std::max(0.0, m_width - createdWidth - 12);

        double y = 0;
        if (painter) {
            painter->setPen(Qt::black);
            painter->setFont(nameFont);
            painter->drawText(QRectF(0, y, nameWidth, name.height()), Qt::AlignLeft | Qt::AlignTop,
                              name.elidedText(m_businessName, Qt::ElideRight, nameWidth));
            painter->setFont(createdFont);
            painter->setPen(kMuted);
            painter->drawText(QRectF(m_width - createdWidth, y, createdWidth, created.height()),
                              Qt::AlignRight | Qt::AlignTop, m_created);
        }
        // Every step of y stays outside the painter checks; moving one inside would make the
        // counted pages differ from the painted ones.
        y += name.height();
        if (painter) {
            painter->setPen(Qt::black);
            painter->setFont(subtitleFont);
            painter->drawText(QRectF(0, y, m_width, subtitle.height()),
                              Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Laporan Stok"));
        }
        y += subtitle.height() + 8;
        if (painter) {
            painter->setPen(QPen(QColor(200, 200, 200), 0.8));
            painter->drawLine(QPointF(0, y), QPointF(m_width, y));
        }
        y += 8;
        if (painter) {
            painter->setPen(Qt::black);
            painter->setFont(figuresFont);
            painter->drawText(QRectF(0, y, m_width, figures.height()), Qt::AlignLeft | Qt::AlignTop,
                              figuresLine);
        }
        y += figures.height() + 12;
        return y;
    }

    [[nodiscard]] static Cells headerCells()
    {
        Cells cells;
        for (size_t i = 0; i < kColumns.size(); ++i)
            cells[i] = kColumns[i].label;
        return cells;
    }

    double header(QPainter *painter, double y, double height) const
    {
        if (painter) {
            painter->fillRect(QRectF(0, y, m_width, height), kHeaderFill);
            drawCells(*painter, headerCells(), y, height, m_headerFont, true);
        }
        return y + height;
    }

    // At least the minimum height; a text wider than its cell wraps.
    double rowHeight(const Cells &cells, const QFontMetricsF &metrics) const
    {
        // Starts from one line, so a row whose cells are all empty still has room for text.
        double text = metrics.height();
        for (size_t i = 0; i < cells.size(); ++i) {
            const double inner = m_columnWidths[i] - 2 * kCellPadding;
            if (metrics.horizontalAdvance(cells[i]) <= inner)
                continue;
            // The height of 1e6 is no real limit: it lets the text wrap to as many lines as the
            // cell's width demands, and the bounding box tells how tall that is.
            const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, inner, 1e6), kWrap, cells[i]);
            text = std::max(text, wrapped.height());
        }
        // The tallest cell decides, with padding above and below: a text height of 11 gives 11 +
        // 10 = 21, and one of 22 gives 32.
        return std::max(kMinRowHeight, text + 2 * kCellPadding);
    }

    void drawCells(QPainter &painter, const Cells &cells, double y, double height,
                   const QFont &cellFont, bool isHeader) const
    {
        painter.setFont(cellFont);
        painter.setPen(Qt::black);
        double x = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            // Takes the padding off on all four sides, matching the inner width and the extra
            // height used when the row was measured.
            const QRectF inner(x + kCellPadding, y + kCellPadding,
                               m_columnWidths[i] - 2 * kCellPadding, height - 2 * kCellPadding);
            const Qt::Alignment align = isHeader ? kColumns[i].header : kColumns[i].data;
            painter.drawText(inner, (align | Qt::AlignVCenter).toInt() | kWrap, cells[i]);
            x += m_columnWidths[i];
        }
    }

    void footer(QPainter *painter, int page, int pageCount) const
    {
        if (!painter)
            return;
        painter->setFont(font(8));
        painter->setPen(kMuted);
        // Starts 4 points into the reserved strip to stay clear of the last row: on A4 the text
        // box runs from 774 to 786.
        painter->drawText(QRectF(0, m_height - kFooterHeight + 4, m_width, kFooterHeight - 4),
                          Qt::AlignRight | Qt::AlignBottom,
                          QStringLiteral("Hal. %1/%2").arg(page).arg(pageCount));
    }

    QPdfWriter &m_writer;
    QString m_businessName;
    const QList<ItemBalance> &m_rows;
    double m_width;
    double m_height;
    // The fonts must stay declared before their metrics: members are initialised in declaration
    // order, and the metrics are built from the fonts.
    QFont m_cellFont;
    QFont m_headerFont;
    QFontMetricsF m_cellMetrics;
    QFontMetricsF m_headerMetrics;
    std::array<double, 5> m_columnWidths{};
    QString m_created;
};

} // namespace

QByteArray StockPdfService::build(const QString &businessName, const QList<ItemBalance> &rows)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        throw AppException(QStringLiteral("Gagal membuat PDF stok"));
    {
        // The inner scope destroys the writer before the buffer is closed and the bytes are
        // checked. The painter is declared after the writer, so it also goes first when an
        // exception leaves the scope.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch a painter unit is one point, which lets the layout use the page size
        // in points directly as drawing coordinates.
        writer.setResolution(kResolution);
        writer.setTitle(QStringLiteral("Laporan Stok"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMargin, kMargin, kMargin, kMargin),
                                         QPageLayout::Point));
        Layout layout(writer, businessName, rows);
        // Counting uses only the writer's metrics, so it can run before the painter begins.
        const int pages = layout.countPages();
        QPainter painter;
        if (!painter.begin(&writer))
            throw AppException(QStringLiteral("Gagal membuat PDF stok"));
        layout.paint(painter, pages);
        painter.end();
    }
    buffer.close();
    if (bytes.isEmpty())
        throw AppException(QStringLiteral("Gagal membuat PDF stok"));
    return bytes;
}

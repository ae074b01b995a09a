/*
 * Lays out a flow of blocks and tables on A4 pages and returns the PDF bytes. The add methods only
 * queue items; toPdf() walks the queue twice with a Run, first without a painter to count the
 * pages, then with one to draw them, so each footer can show the total. Both walks measure on the
 * same writer, and the blocks and the tables' cell callbacks are called in both. They must
 * therefore give the same heights and texts each time, or the page breaks and the total no longer
 * agree.
 */
#include "application/services/pdf/pdf_flow_document.h"

#include "foundation/utils/app_exception.h"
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

#include <algorithm>
#include <utility>

namespace {

// One unit is one point.
constexpr int kResolution = 72;
// Strip at the bottom of each page that rows are kept out of, in points.
constexpr double kFooterHeight = 16;
constexpr double kSmallPrint = 8;
constexpr double kHeaderGap = 8;

} // namespace

const QColor PdfFlowDocument::muted(158, 158, 158);
const QColor PdfFlowDocument::headerFill(238, 238, 238);
const QColor PdfFlowDocument::stripeFill(245, 245, 245);

// Walks the flow once; paints when given a painter. The layout pass and the paint pass take the
// same page breaks because they measure alike.
class PdfFlowDocument::Run
{
public:
    // Reads the page size once, so the writer's resolution and layout must be set before. At 72
    // units per inch the size in points can be used directly as painter coordinates.
    Run(const PdfFlowDocument &document, QPdfWriter &writer, QPainter *painter, int pageCount)
        : m_document(document)
        , m_writer(writer)
        , m_painter(painter)
        , m_pageCount(pageCount)
        , m_width(writer.pageLayout().paintRect(QPageLayout::Point).width())
        , m_bottom(writer.pageLayout().paintRect(QPageLayout::Point).height() - kFooterHeight)
    {}

    // Good for one walk per Run, as the page number and position carry on from the last item. The
    // closing call draws the last page's footer, since newPage() draws only those of the pages it
    // leaves. An empty flow still counts as one page.
    int pages()
    {
        for (const Item &item : m_document.m_items) {
            if (item.isTable)
                table(item.table);
            else
                block(item.block);
        }
        footer();
        return m_page;
    }

private:
    // A block is never split. Called without a painter it only returns its height; in the paint
    // pass it is called again to draw, with the origin moved so that it can start at y 0.
    void block(const Block &block)
    {
        const double height = block(nullptr, m_writer, m_width);
        // Breaks only when something already stands on the page; a block taller than a page would
        // otherwise leave an empty one before it.
        if (m_y + height > m_bottom && m_y > top())
            newPage();
        if (m_painter) {
            m_painter->save();
            m_painter->translate(0, m_y);
            (void)block(m_painter, m_writer, m_width);
            m_painter->restore();
        }
        m_y += height;
    }

    void table(const Table &table)
    {
        QList<double> widths;
        double fixed = 0;
        for (const Column &column : table.columns)
            fixed += column.fixed;
        // Shares divide what the fixed widths leave and are not normalised: in a width of 500 with
        // 100 fixed, shares of 0.25 and 0.75 give 100 and 300.
        const double flexible = std::max(0.0, m_width - fixed);
        for (const Column &column : table.columns)
            widths << (column.share > 0 ? flexible * column.share : column.fixed);

        const QFont cellFont = m_document.fontOf(table.fontSize);
        const QFont headerFont = m_document.fontOf(table.headerFontSize, true);
        const QFontMetricsF cellMetrics(cellFont, &m_writer);
        const QFontMetricsF headerMetrics(headerFont, &m_writer);
        QStringList labels;
        for (const Column &column : table.columns)
            labels << column.label;
        const double headerHeight = rowHeight(table, widths, labels, headerMetrics);

        // Moves the position in both passes, but draws only when there is a painter.
        const auto header = [&] {
            if (m_painter) {
                m_painter->fillRect(QRectF(0, m_y, m_width, headerHeight), headerFill);
                cells(table, widths, labels, headerHeight, headerFont, headerMetrics, true);
            }
            m_y += headerHeight;
        };
        // Asks for room for the header and one row of minimum height, so that a header does not
        // end a page alone.
        if (m_y + headerHeight + table.minRowHeight > m_bottom && m_y > top())
            newPage();
        header();
        for (qsizetype i = 0; i < table.rowCount; ++i) {
            const QStringList row = table.cells(i);
            const double height = rowHeight(table, widths, row, cellMetrics);
            if (m_y + height > m_bottom && m_y > top()) {
                newPage();
                if (table.repeatHeader)
                    header();
            }
            if (m_painter) {
                // The stripe follows the row's index in the whole table, so the pattern does not
                // restart on a new page.
                if (i % 2 == 1)
                    m_painter->fillRect(QRectF(0, m_y, m_width, height), stripeFill);
                cells(table, widths, row, height, cellFont, cellMetrics, false);
            }
            m_y += height;
        }
    }

    // At least the minimum height; with wrapping, a text wider than its cell gets its lines.
    [[nodiscard]] static double rowHeight(const Table &table, const QList<double> &widths,
                                          const QStringList &row, const QFontMetricsF &metrics)
    {
        double text = metrics.height();
        if (table.wrap) {
            for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i) {
                const double inner = widths.at(i) - 2 * table.cellPadding;
                if (metrics.horizontalAdvance(row.at(i)) <= inner)
                    continue;
                // The huge height leaves the wrapped text unlimited, so its full height is
                // measured. Wrapped text 36 high with a vertical padding of 4 makes a row of 44,
                // while a single line of 12 gives 20, or the minimum height if that is more.
                const QRectF wrapped =
                    metrics.boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, row.at(i));
                text = std::max(text, wrapped.height());
            }
        }
        return std::max(table.minRowHeight, text + 2 * table.verticalPadding);
    }

    // Draws one row at the current position and needs a painter, which the callers check. Cells
    // beyond the shorter of the row and the column widths are skipped. Without wrapping, a text
    // too long for its cell is cut with an ellipsis.
    void cells(const Table &table, const QList<double> &widths, const QStringList &row,
               double height, const QFont &cellFont, const QFontMetricsF &metrics,
               bool isHeader) const
    {
        m_painter->setFont(cellFont);
        m_painter->setPen(Qt::black);
        double x = 0;
        for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i) {
            const Column &column = table.columns.at(i);
            const QRectF inner(x + table.cellPadding, m_y, widths.at(i) - 2 * table.cellPadding,
                               height);
            const Qt::Alignment align =
                (isHeader ? column.headerAlign : column.align) | Qt::AlignVCenter;
            if (table.wrap)
                m_painter->drawText(inner, align.toInt() | Qt::TextWordWrap, row.at(i));
            else
                m_painter->drawText(inner, align.toInt(),
                                    metrics.elidedText(row.at(i), Qt::ElideRight, inner.width()));
            x += widths.at(i);
        }
    }

    // The y at which content starts on the current page, also used to tell whether the page is
    // still empty. The first page has no running header and starts at 0.
    [[nodiscard]] double top() const
    {
        if (m_page == 1 || m_document.m_runningHeader.isEmpty())
            return 0;
        return QFontMetricsF(m_document.fontOf(kSmallPrint), &m_writer).height() + kHeaderGap;
    }

    void newPage()
    {
        // The old page's footer has to come first, while the page number and the writer still
        // stand on that page. top() is read after the number goes up because it depends on it.
        footer();
        if (m_painter)
            m_writer.newPage();
        ++m_page;
        m_y = top();
        if (m_painter && !m_document.m_runningHeader.isEmpty())
            (void)line(m_painter, m_writer, QRectF(0, 0, m_width, m_y - kHeaderGap),
                       m_document.fontOf(kSmallPrint), muted, Qt::AlignRight,
                       m_document.m_runningHeader);
    }

    void footer() const
    {
        if (!m_painter)
            return;
        // Places the text at the very bottom of the strip: a height of 10 puts it from 6 to 16
        // below the row area.
        const double height = QFontMetricsF(m_document.fontOf(kSmallPrint), &m_writer).height();
        (void)line(m_painter, m_writer,
                   QRectF(0, m_bottom + kFooterHeight - height, m_width, height),
                   m_document.fontOf(kSmallPrint), muted, Qt::AlignRight,
                   QStringLiteral("Hal. %1/%2").arg(m_page).arg(m_pageCount));
    }

    const PdfFlowDocument &m_document;
    QPdfWriter &m_writer;
    QPainter *m_painter;
    // Zero in the layout pass, where the total is not known yet and no footer is drawn.
    int m_pageCount;
    double m_width;
    double m_bottom;
    int m_page = 1;
    double m_y = 0;
};

PdfFlowDocument::PdfFlowDocument(QString title)
    : m_title(std::move(title))
{}

void PdfFlowDocument::setRunningHeader(const QString &text)
{
    m_runningHeader = text;
}

void PdfFlowDocument::addBlock(Block block)
{
    m_items.append({std::move(block), {}, false});
}

void PdfFlowDocument::addSpace(double height)
{
    // A space is a block that draws nothing. One that does not fit moves to the next page and
    // takes its height there.
    addBlock([height](QPainter *, const QPaintDevice &, double) { return height; });
}

void PdfFlowDocument::addTable(Table table)
{
    m_items.append({{}, std::move(table), true});
}

QByteArray PdfFlowDocument::toPdf(const QString &failureText) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        throw AppException(failureText);
    {
        // The inner scope ends the painter and the writer before the buffer is closed and its
        // bytes are checked.
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setTitle(m_title);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(margin, margin, margin, margin),
                                         QPageLayout::Point));
        const int pages = Run(*this, writer, nullptr, 0).pages();
        QPainter painter;
        if (!painter.begin(&writer))
            throw AppException(failureText);
        (void)Run(*this, writer, &painter, pages).pages();
        painter.end();
    }
    buffer.close();
    if (bytes.isEmpty())
        throw AppException(failureText);
    return bytes;
}

void PdfFlowDocument::setFontFamilies(const QStringList &families)
{
    m_families = families;
}

// Chosen families replace the default text font; both ways keep letters unjoined.
QFont PdfFlowDocument::fontOf(double size, bool bold) const
{
    if (m_families.isEmpty())
        return font(size, bold);
    QFont f;
    f.setFamilies(m_families);
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QFont PdfFlowDocument::font(double size, bool bold)
{
    QFont f = pdfTextFont(size, bold);
    // Keeps "fi" and the like as separate letters, so the text reads back as written.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// Returns the line's height with or without a painter, so a block can use it for measuring and
// drawing alike. A text wider than the rectangle is shortened with an ellipsis, not wrapped.
double PdfFlowDocument::line(QPainter *painter, const QPaintDevice &device, const QRectF &rect,
                             const QFont &font, const QColor &color, Qt::Alignment align,
                             const QString &text)
{
    const QFontMetricsF metrics(font, &device);
    if (painter) {
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(rect, (align | Qt::AlignTop).toInt(),
                          metrics.elidedText(text, Qt::ElideRight, rect.width()));
    }
    return metrics.height();
}

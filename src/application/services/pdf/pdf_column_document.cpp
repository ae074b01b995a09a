/*
 * Lays out rows of text, rules and images in one column and writes them as a complete PDF by hand.
 * Each row method records drawing operations at the cursor, measured downwards from the top of the
 * content, and then moves the cursor past the row. toPdf() derives the page height from the final
 * cursor, flips the coordinates and turns the records into PDF objects. It changes no state, so
 * rows can still be added afterwards and the document written again.
 */
#include "application/services/pdf/pdf_column_document.h"

#include <QtGlobal>

#include <algorithm>

namespace {

// Fixed notation, because PDF numbers may not have an exponent. Four decimals are written and
// trailing zeros cut: 12.5 gives "12.5000" and then "12.5". The decimal point stops the loop, so
// 100 keeps its own zeros. A tiny negative such as -0.00001 ends as "-0" and is written as "0".
QByteArray number(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

// A PDF string literal; bytes outside printable ASCII are written as octal escapes.
QByteArray literal(const QByteArray &bytes)
{
    QByteArray out("(");
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (byte == '(' || byte == ')' || byte == '\\') {
            out.append('\\').append(byte);
        } else if (code < 32 || code > 126) {
            // Padded to three digits so that a digit following in the text is not read as part of
            // the escape: byte 10 becomes \012.
            out.append('\\').append(QByteArray::number(code, 8).rightJustified(3, '0'));
        } else {
            out.append(byte);
        }
    }
    return out.append(')');
}

// zlib data for /FlateDecode: qCompress puts a 4-byte length in front of it.
QByteArray flate(const QByteArray &data)
{
    return qCompress(data).mid(4);
}

// Collects object bodies and numbers them by position, starting at 1 because object 0 is reserved
// for the head of the free list. An id stays valid because objects are only appended or replaced,
// never removed.
class PdfFile
{
public:
    int add(const QByteArray &body)
    {
        m_objects.append(body);
        return static_cast<int>(m_objects.size());
    }
    // The dictionary comes without its << >> so that the length can be added here. /Length counts
    // the data alone, not the line breaks around it.
    int addStream(QByteArray dictionary, const QByteArray &data)
    {
        dictionary.append(" /Length ").append(QByteArray::number(data.size()));
        return add("<<" + dictionary + " >>\nstream\n" + data + "\nendstream");
    }
    // Fills an object that was added empty to reserve its id; the id must come from add().
    void set(int id, const QByteArray &body) { m_objects[id - 1] = body; }

    [[nodiscard]] QByteArray bytes(int root) const
    {
        // The four bytes above 127 in the second line mark the file as binary for programs that
        // would otherwise treat it as text.
        QByteArray out("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        QList<qsizetype> offsets;
        for (qsizetype i = 0; i < m_objects.size(); ++i) {
            // The table below needs the byte position at which each object starts, so it is noted
            // before the object is appended.
            offsets.append(out.size());
            out.append(QByteArray::number(i + 1) + " 0 obj\n" + m_objects[i] + "\nendobj\n");
        }
        const qsizetype xref = out.size();
        out.append("xref\n0 " + QByteArray::number(m_objects.size() + 1) + "\n");
        out.append("0000000000 65535 f \n");
        // A cross-reference entry must be exactly 20 bytes: ten digits, a space, five digits, a
        // space, the letter, a space and the line break.
        for (const qsizetype offset : offsets)
            out.append(QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n");
        out.append("trailer\n<< /Size " + QByteArray::number(m_objects.size() + 1) + " /Root "
                   + QByteArray::number(root) + " 0 R >>\nstartxref\n" + QByteArray::number(xref)
                   + "\n%%EOF\n");
        return out;
    }

private:
    QList<QByteArray> m_objects;
};

} // namespace

PdfColumnDocument::PdfColumnDocument(double pageWidth, Margins margins)
    : m_pageWidth(pageWidth)
    , m_margins(margins)
{}

double PdfColumnDocument::contentWidth() const
{
    return m_pageWidth - m_margins.left - m_margins.right;
}

// Fills each line greedily with words. A single word wider than the width is not split but gets a
// line of its own and runs over. An empty paragraph yields one empty line, so blank lines keep
// their height.
QStringList PdfColumnDocument::wrapped(const QString &text, PdfFont font, double size,
                                       double width) const
{
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        if (StandardFontMetrics::width(paragraph, font, size) <= width) {
            lines.append(paragraph);
            continue;
        }
        QString current;
        for (const QString &word : paragraph.split(QLatin1Char(' '))) {
            const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            // The first word is taken without measuring; otherwise a word that is too wide would
            // push out an empty line before it.
            if (current.isEmpty() || StandardFontMetrics::width(candidate, font, size) <= width) {
                current = candidate;
            } else {
                lines.append(current);
                current = word;
            }
        }
        lines.append(current);
    }
    return lines;
}

// Records one line at the cursor without moving it, which lets callers put two texts on the same
// row. The width is the room to the right of the indent: with a left margin of 10, no indent, a
// width of 200 and a text 50 wide, x is 85 centred and 160 right-aligned.
void PdfColumnDocument::placeLine(const QString &line, PdfFont font, double size, Align align,
                                  double indent, double width)
{
    const double textWidth = StandardFontMetrics::width(line, font, size);
    double x = m_margins.left + indent;
    if (align == Align::Center)
        x += (width - textWidth) / 2;
    else if (align == Align::Right)
        x += width - textWidth;
    m_texts.append({x, m_cursor + StandardFontMetrics::ascent(size), font, size,
                    StandardFontMetrics::encode(line)});
}

void PdfColumnDocument::text(const QString &text, PdfFont font, double size, Align align,
                             double indent)
{
    const double width = contentWidth() - indent;
    for (const QString &line : wrapped(text, font, size, width)) {
        placeLine(line, font, size, align, indent, width);
        m_cursor += StandardFontMetrics::lineHeight(size);
    }
}

// Neither text is wrapped, so the two must fit side by side within the content width.
void PdfColumnDocument::labelValue(const QString &label, const QString &value, PdfFont font,
                                   double size)
{
    placeLine(label, font, size, Align::Left, 0, contentWidth());
    placeLine(value, font, size, Align::Right, 0, contentWidth());
    m_cursor += StandardFontMetrics::lineHeight(size);
}

void PdfColumnDocument::textBeside(const QString &left, PdfFont leftFont, double leftSize,
                                   const QString &right, PdfFont rightFont, double rightSize,
                                   double gap, double padding)
{
    m_cursor += padding;
    const double top = m_cursor;
    const double rightWidth = StandardFontMetrics::width(right, rightFont, rightSize);
    // Kept at 1 or more, so a right text that takes up the whole row still leaves a positive width
    // to wrap into.
    const double leftWidth = std::max(1.0, contentWidth() - rightWidth - gap);
    for (const QString &line : wrapped(left, leftFont, leftSize, leftWidth)) {
        placeLine(line, leftFont, leftSize, Align::Left, 0, leftWidth);
        m_cursor += StandardFontMetrics::lineHeight(leftSize);
    }
    const double leftBottom = m_cursor;
    // Goes back to the first line for the right text. The row then ends below the taller side:
    // three left lines of 12 beside a right line of 20 take 36, plus the padding.
    m_cursor = top;
    placeLine(right, rightFont, rightSize, Align::Right, 0, contentWidth());
    m_cursor = std::max(leftBottom, top + StandardFontMetrics::lineHeight(rightSize)) + padding;
}

void PdfColumnDocument::space(double height)
{
    m_cursor += height;
}

void PdfColumnDocument::rule()
{
    m_cursor += 3;
    // A stroke is centred on its y, so the 0.5 offset puts it in the middle of its 1 pt box. The
    // whole row takes 7 pt.
    m_lines.append({m_margins.left, m_margins.left + contentWidth(), m_cursor + 0.5, 0.5});
    m_cursor += 1 + 3;
}

void PdfColumnDocument::image(const QImage &image, double maxHeight)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return;
    // The smaller factor wins, and it may also enlarge: a 100x50 image in a content width of 200
    // with a height limit of 80 is scaled by 1.6 to 160x80 and starts 20 in from the left margin.
    const double scale = std::min(contentWidth() / image.width(), maxHeight / image.height());
    const double width = image.width() * scale;
    const double height = image.height() * scale;
    m_images.append(
        {m_margins.left + (contentWidth() - width) / 2, m_cursor, width, height, image});
    m_cursor += height;
}

QByteArray PdfColumnDocument::toPdf() const
{
    const double pageHeight = m_margins.top + m_cursor + m_margins.bottom;
    // PDF space grows upwards from the bottom of the page.
    const auto fromTop = [&](double y) { return pageHeight - m_margins.top - y; };

    PdfFile file;
    // Reserves the ids of these three objects, which refer to each other and to objects added
    // later; their bodies are set at the end.
    const int catalog = file.add({});
    const int pages = file.add({});
    const int page = file.add({});
    const int regular = file.add(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const int bold = file.add(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");

    QByteArray content;
    QByteArray xObjects;
    for (qsizetype i = 0; i < m_images.size(); ++i) {
        const ImageOp &op = m_images[i];
        // Gives every image the same layout of four bytes per pixel in the order red, green, blue,
        // alpha, which the loop below relies on.
        const QImage rgba = op.image.convertToFormat(QImage::Format_RGBA8888);
        QByteArray rgb;
        QByteArray alpha;
        bool opaque = true;
        rgb.reserve(rgba.width() * rgba.height() * 3);
        alpha.reserve(rgba.width() * rgba.height());
        for (int y = 0; y < rgba.height(); ++y) {
            const uchar *px = rgba.constScanLine(y);
            for (int x = 0; x < rgba.width(); ++x, px += 4) {
                rgb.append(static_cast<char>(px[0]))
                    .append(static_cast<char>(px[1]))
                    .append(static_cast<char>(px[2]));
                alpha.append(static_cast<char>(px[3]));
                opaque = opaque && px[3] == 255;
            }
        }
        const QByteArray size = " /Width " + QByteArray::number(rgba.width()) + " /Height "
                                + QByteArray::number(rgba.height()) + " /BitsPerComponent 8";
        QByteArray dictionary = " /Type /XObject /Subtype /Image" + size
                                + " /ColorSpace /DeviceRGB /Filter /FlateDecode";
        // DeviceRGB samples carry no alpha, so transparency goes into a separate grey image. It is
        // added first because the image's dictionary needs its id, and left out when every pixel
        // is opaque.
        if (!opaque) {
            const int mask = file.addStream(" /Type /XObject /Subtype /Image" + size
                                                + " /ColorSpace /DeviceGray /Filter /FlateDecode",
                                            flate(alpha));
            dictionary.append(" /SMask " + QByteArray::number(mask) + " 0 R");
        }
        const int object = file.addStream(dictionary, flate(rgb));
        const QByteArray name = "/Im" + QByteArray::number(i + 1);
        xObjects.append(name + " " + QByteArray::number(object) + " 0 R ");
        // An image is drawn into a unit square, which this matrix stretches to the wanted size and
        // moves to its lower left corner; hence top plus height. The q and Q pair keeps the matrix
        // from affecting what follows.
        content.append("q " + number(op.width) + " 0 0 " + number(op.height) + " " + number(op.x)
                       + " " + number(fromTop(op.top + op.height)) + " cm " + name + " Do Q\n");
    }
    for (const LineOp &op : m_lines) {
        content.append(number(op.thickness) + " w 0 G " + number(op.x1) + " "
                       + number(fromTop(op.y)) + " m " + number(op.x2) + " " + number(fromTop(op.y))
                       + " l S\n");
    }
    // Text is written after images and rules, so it lies on top of them regardless of the order in
    // which rows were added.
    content.append("0 g\n");
    for (const TextOp &op : m_texts) {
        // An empty line has nothing to draw; its height is already in the cursor.
        if (op.bytes.isEmpty())
            continue;
        // BT resets the text position, so each Td is measured from the page origin and not from
        // the previous text.
        content.append("BT " + QByteArray(op.font == PdfFont::HelveticaBold ? "/F2 " : "/F1 ")
                       + number(op.size) + " Tf " + number(op.x) + " "
                       + number(fromTop(op.baseline)) + " Td " + literal(op.bytes) + " Tj ET\n");
    }
    const int contents = file.addStream({}, content);

    // All ids are known by now, so the reserved objects can be filled in.
    file.set(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pages) + " 0 R >>");
    file.set(pages, "<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] /Count 1 >>");
    QByteArray resources = "<< /Font << /F1 " + QByteArray::number(regular) + " 0 R /F2 "
                           + QByteArray::number(bold) + " 0 R >>";
    if (!xObjects.isEmpty())
        resources.append(" /XObject << " + xObjects + ">>");
    resources.append(" >>");
    file.set(page, "<< /Type /Page /Parent " + QByteArray::number(pages) + " 0 R /MediaBox [0 0 "
                       + number(m_pageWidth) + " " + number(pageHeight) + "] /Resources "
                       + resources + " /Contents " + QByteArray::number(contents) + " 0 R >>");
    return file.bytes(catalog);
}

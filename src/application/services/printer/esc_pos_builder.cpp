/*
 * Collects printer commands and Latin-1 text in one byte buffer. Text and barcodes are encoded
 * before any style command is added, so a character that cannot be printed throws and leaves the
 * job as it was. The remembered alignment and boldness mirror what the buffer has already told the
 * printer.
 */
#include "application/services/printer/esc_pos_builder.h"

#include "foundation/utils/app_exception.h"

namespace {

// Some of these characters are valid Latin-1 and are still swapped for plain ASCII; the bullet and
// the curly quote would otherwise make encode throw.
QChar replaced(QChar c)
{
    switch (c.unicode()) {
    case 0x2019: // right single quotation mark
    case 0x00B4: // acute accent
        return QLatin1Char('\'');
    case 0x00BB:
        return QLatin1Char('"');
    case 0x00A0:
        return QLatin1Char(' ');
    case 0x2022:
        return QLatin1Char('.');
    default:
        return c;
    }
}

} // namespace

QByteArray EscPosBuilder::encode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar original : text) {
        const QChar c = replaced(original);
        if (c.unicode() > 0xFF) {
            throw AppException(
                QStringLiteral("Karakter \"%1\" tidak dapat dicetak (bukan Latin-1).")
                    .arg(original));
        }
        out.append(static_cast<char>(c.unicode()));
    }
    return out;
}

void EscPosBuilder::style(Align align, bool bold)
{
    // Returns to the left edge of the line. The explicit length is required because the command
    // contains zero bytes.
    m_bytes.append("\x1B\x24\x00\x00", 4);
    // Two centred lines in a row send the alignment command once.
    if (align != m_align) {
        const char code = align == Align::Left ? '0' : align == Align::Center ? '1' : '2';
        m_bytes.append("\x1B\x61", 2).append(code);
        m_align = align;
    }
    if (bold != m_bold) {
        m_bytes.append("\x1B\x45", 2).append(bold ? '\x01' : '\x00');
        m_bold = bold;
    }
    m_bytes.append("\x1C\x2E", 2);
}

void EscPosBuilder::text(const QString &text, Align align, bool bold)
{
    // Encode first: a job with an unprintable character fails before anything is added.
    const QByteArray encoded = encode(text);
    style(align, bold);
    m_bytes.append(encoded).append('\x0A');
}

void EscPosBuilder::feed(int lines)
{
    // The count travels as a single byte.
    if (lines < 0 || lines > 255)
        return;
    m_bytes.append("\x1B\x64", 2).append(static_cast<char>(lines));
}

void EscPosBuilder::cut()
{
    // The line feeds move the last printed line past the cutter before the cut.
    m_bytes.append("\x0A\x0A\x0A\x0A\x0A", 5).append("\x1D\x56\x30", 3);
}

void EscPosBuilder::barcode(const QString &code)
{
    // The code set prefix counts towards the length byte: a code of 6 characters sends 8.
    const QByteArray data = "{B" + encode(code);
    style(Align::Center, false);
    m_bytes.append("\x1D\x48\x00", 3);
    m_bytes.append("\x1D\x68\x3C", 3);
    m_bytes.append("\x1D\x6B\x49", 3).append(static_cast<char>(data.size())).append(data);
}

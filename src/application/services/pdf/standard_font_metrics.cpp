/*
 * Converts text to single WinAnsi bytes and measures it from fixed width tables, without loading a
 * font. Measuring goes through the same encoding as output, so a width belongs to the bytes that
 * encode returns, replacement question marks included. Nothing here keeps state, and the vertical
 * measures are plain multiples of the font size.
 */
#include "application/services/pdf/standard_font_metrics.h"

#include <array>

namespace {

// Advance widths (1/1000 em) of WinAnsi codes 32..255, from the published font metrics.
constexpr std::array<short, 224> regularWidths{
    278,  278, 355, 556, 556,  889, 667, 191, 333, 333, 389, 584,  278, 333,  278,  278,  556, 556,
    556,  556, 556, 556, 556,  556, 556, 556, 278, 278, 584, 584,  584, 556,  1015, 667,  667, 722,
    722,  667, 611, 778, 722,  278, 500, 667, 556, 833, 722, 778,  667, 778,  722,  667,  611, 722,
    667,  944, 667, 667, 611,  278, 278, 278, 469, 556, 333, 556,  556, 500,  556,  556,  278, 556,
    556,  222, 222, 500, 222,  833, 556, 556, 556, 556, 333, 500,  278, 556,  500,  722,  500, 500,
    500,  334, 260, 334, 584,  0,   556, 0,   222, 556, 333, 1000, 556, 556,  333,  1000, 667, 333,
    1000, 0,   611, 0,   0,    222, 222, 333, 333, 350, 556, 1000, 333, 1000, 500,  333,  944, 0,
    500,  667, 278, 333, 556,  556, 556, 556, 260, 556, 333, 737,  370, 556,  584,  333,  737, 333,
    400,  584, 333, 333, 333,  578, 537, 278, 333, 333, 365, 556,  834, 834,  834,  611,  667, 667,
    667,  667, 667, 667, 1000, 722, 667, 667, 667, 667, 278, 278,  278, 278,  722,  722,  778, 778,
    778,  778, 778, 584, 778,  722, 722, 722, 722, 667, 667, 611,  556, 556,  556,  556,  556, 556,
    889,  500, 556, 556, 556,  556, 278, 278, 278, 278, 556, 556,  556, 556,  556,  556,  556, 584,
    611,  556, 556, 556, 556,  500, 556, 500,
};

// Same indexing as regularWidths: entry 0 is code 32. Codes without a character hold 0 in both
// tables, and encode does not produce them.
constexpr std::array<short, 224> boldWidths{
    278,  333, 474, 556, 556,  889, 722, 238, 333, 333, 389, 584,  278, 333,  278, 278,  556, 556,
    556,  556, 556, 556, 556,  556, 556, 556, 333, 333, 584, 584,  584, 611,  975, 722,  722, 722,
    722,  667, 611, 778, 722,  278, 556, 722, 611, 833, 722, 778,  667, 778,  722, 667,  611, 722,
    667,  944, 667, 667, 611,  333, 278, 333, 584, 556, 333, 556,  611, 556,  611, 556,  333, 611,
    611,  278, 278, 556, 278,  889, 611, 611, 611, 611, 389, 556,  333, 611,  556, 778,  556, 556,
    500,  389, 280, 389, 584,  0,   556, 0,   278, 556, 500, 1000, 556, 556,  333, 1000, 667, 333,
    1000, 0,   611, 0,   0,    278, 278, 500, 500, 350, 556, 1000, 333, 1000, 556, 333,  944, 0,
    500,  667, 278, 333, 556,  556, 556, 556, 280, 556, 333, 737,  370, 556,  584, 333,  737, 333,
    400,  584, 333, 333, 333,  611, 556, 278, 333, 333, 365, 556,  834, 834,  834, 611,  722, 722,
    722,  722, 722, 722, 1000, 722, 667, 667, 667, 667, 278, 278,  278, 278,  722, 722,  778, 778,
    778,  778, 778, 584, 778,  722, 722, 722, 722, 667, 667, 611,  556, 556,  556, 556,  556, 556,
    889,  556, 556, 556, 556,  556, 278, 278, 278, 278, 611, 611,  611, 611,  611, 611,  611, 584,
    611,  611, 611, 611, 611,  556, 611, 556,
};

// WinAnsi places these characters in 0x80..0x9F; the rest of 0xA0..0xFF is Latin-1 itself.
char16_t winAnsiHighBlock(int code)
{
    // Index 0 stands for code 0x80, and 0 marks a code with no character. The euro sign 0x20AC
    // sits at index 0, so it becomes byte 0x80.
    static constexpr std::array<char16_t, 32> block{
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Valid only for codes 0x80 to 0x9F; any other code would index outside the 32 entries.
    return block[static_cast<size_t>(code - 0x80)];
}

char winAnsiOf(char16_t c)
{
    // In these two ranges the Unicode value equals the WinAnsi byte, so é (0xE9) passes through as
    // 0xE9. 0x7F falls outside both and ends as a question mark.
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    if (c == u'\t')
        return ' ';
    for (int code = 0x80; code < 0xA0; ++code) {
        // The zero test keeps U+0000 from matching one of the empty slots.
        if (c != 0 && winAnsiHighBlock(code) == c)
            return static_cast<char>(code);
    }
    // Line breaks and other control characters also end here, so text must be split into lines
    // beforehand.
    return '?';
}

} // namespace

QByteArray StandardFontMetrics::encode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    // This walks UTF-16 units, so a character stored as a surrogate pair yields two question
    // marks.
    for (const QChar c : text)
        out.append(winAnsiOf(c.unicode()));
    return out;
}

// Sums the advances as whole thousandths and scales once at the end. "AB" in the regular face at
// size 10 is 667 + 667 = 1334 units, or 13.34 points.
double StandardFontMetrics::width(const QString &text, PdfFont font, double size)
{
    const auto &widths = font == PdfFont::HelveticaBold ? boldWidths : regularWidths;
    qint64 units = 0;
    for (const char byte : encode(text)) {
        // Where char is signed, bytes from 0x80 up would be negative and give a wrong index
        // without this cast.
        const int code = static_cast<unsigned char>(byte);
        if (code >= 32)
            units += widths[static_cast<size_t>(code - 32)];
    }
    return static_cast<double>(units) * size / 1000.0;
}

// At size 10 the baseline lies 9.3 below the top of an 11.6 high line, leaving 2.3 for descenders.
double StandardFontMetrics::ascent(double size)
{
    return size * 0.93;
}

double StandardFontMetrics::lineHeight(double size)
{
    return size * 1.16;
}

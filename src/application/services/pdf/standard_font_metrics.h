#pragma once

#include <QByteArray>
#include <QString>

// The two faces of the PDF reader's built-in Helvetica: nothing is embedded, so text is limited
// to the WinAnsi character set.
enum class PdfFont { Helvetica, HelveticaBold };

namespace StandardFontMetrics {

// The text as WinAnsi bytes; a character outside the set becomes "?".
[[nodiscard]] QByteArray encode(const QString &text);
// Advance width of the text in points at the given size.
[[nodiscard]] double width(const QString &text, PdfFont font, double size);
// Distance from the top of a line box to the baseline, and the height of a line box.
[[nodiscard]] double ascent(double size);
[[nodiscard]] double lineHeight(double size);

} // namespace StandardFontMetrics

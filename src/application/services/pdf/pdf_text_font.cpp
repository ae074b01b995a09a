/*
 * Names one face and hints at sans-serif for when it is missing.
 */
#include "application/services/pdf/pdf_text_font.h"

QFont pdfTextFont(double pointSize, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

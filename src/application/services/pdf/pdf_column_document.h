#pragma once

#include "application/services/pdf/standard_font_metrics.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// A one-page PDF of one column of rows (text, label-value rows, rules, images) whose page is
// exactly as tall as its rows plus the margins: laid out first, the page size written last.
// Text uses the reader's built-in Helvetica, so nothing is embedded.
class PdfColumnDocument final
{
public:
    struct Margins
    {
        double top = 0;
        double bottom = 0;
        double left = 0;
        double right = 0;
    };
    enum class Align { Left, Center, Right };

    PdfColumnDocument(double pageWidth, Margins margins);

    [[nodiscard]] double contentWidth() const;
    [[nodiscard]] double contentHeight() const { return m_cursor; }

    // Each line of the text (split at line breaks), wrapped at word boundaries to the width.
    void text(const QString &text, PdfFont font, double size, Align align = Align::Left,
              double indent = 0);
    // The label at the left edge and the value at the right edge of one line.
    void labelValue(const QString &label, const QString &value, PdfFont font, double size);
    // The left text wrapped into the width the right text leaves (less the gap), both aligned
    // to the top, with padding above and below.
    void textBeside(const QString &left, PdfFont leftFont, double leftSize, const QString &right,
                    PdfFont rightFont, double rightSize, double gap, double padding);
    void space(double height);
    // A solid line 0.5 pt thick centred in a 1 pt box, with 3 pt above and below.
    void rule();
    // The image scaled (aspect kept) to fit the content width and the height, centred.
    void image(const QImage &image, double maxHeight);

    // The finished document.
    [[nodiscard]] QByteArray toPdf() const;

private:
    struct TextOp
    {
        double x;
        double baseline; // from the top of the content
        PdfFont font;
        double size;
        QByteArray bytes;
    };
    struct LineOp
    {
        double x1;
        double x2;
        double y;
        double thickness;
    };
    struct ImageOp
    {
        double x;
        double top;
        double width;
        double height;
        QImage image;
    };

    [[nodiscard]] QStringList wrapped(const QString &text, PdfFont font, double size,
                                      double width) const;
    void placeLine(const QString &line, PdfFont font, double size, Align align, double indent,
                   double width);

    double m_pageWidth;
    Margins m_margins;
    double m_cursor = 0;
    QList<TextOp> m_texts;
    QList<LineOp> m_lines;
    QList<ImageOp> m_images;
};

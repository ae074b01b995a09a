/*
 * Paints text wrapped to a limited number of lines, with the last one elided. linesAt() does the
 * breaking for both heightForWidth() and paintEvent(), so the height asked of the layout matches
 * what is drawn at that width. Setters that change the measurements also call updateGeometry().
 */
#include "core/widgets/bd_elided_label.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QtMath>
#include <QPainter>
#include <QTextLayout>

// A limit below 1 is raised to 1, which keeps m_maxLines - 1 in linesAt() from going negative.
BdElidedLabel::BdElidedLabel(AppTextRole role, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_role(role)
    , m_maxLines(std::max(maxLines, 1))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag layouts would not ask heightForWidth(), and wrapped lines would get no
    // extra room.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void BdElidedLabel::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void BdElidedLabel::setTone(AppTextTone tone)
{
    // The tone changes just the colour, so a repaint is enough.
    m_tone = tone;
    update();
}

void BdElidedLabel::setWeight(int weight)
{
    m_weight = weight;
    updateGeometry();
    update();
}

void BdElidedLabel::setLetterSpacing(double pixels)
{
    m_letterSpacing = pixels;
    updateGeometry();
    update();
}

// Measuring and painting both take their font from here; a difference between the two would break
// lines in the wrong place.
QFont BdElidedLabel::textFont() const
{
    QFont font = AppTheme::current().text.style(m_role).font();
    if (m_weight)
        font.setWeight(QFont::Weight(*m_weight));
    if (m_letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_letterSpacing);
    return font;
}

QStringList BdElidedLabel::linesAt(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    const QFont font = textFont();
    const QFontMetrics metrics(font);
    // A line break in the text starts a new line; QTextLayout breaks only at its own separator.
    QString text = m_text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (lines.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 2, the second line starts where the first broke off and takes everything
        // after it. With a limit of 1 that is the whole text, and simplified() turns its line
        // breaks into spaces: "a\nb" shows as "a b".
        if (lines.size() == m_maxLines - 1) {
            // The last line takes the rest of the text, cut to fit.
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QSize BdElidedLabel::sizeHint() const
{
    // Rounded up: the line breaker measures in fractions, and a width cut down to the whole
    // pixel below would wrap or elide the text it was meant to hold.
    const int width = qCeil(QFontMetricsF(textFont()).horizontalAdvance(m_text)) + 1;
    return {width, heightForWidth(width)};
}

QSize BdElidedLabel::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze the label, which then elides.
    return {0, QFontMetrics(textFont()).height()};
}

int BdElidedLabel::heightForWidth(int width) const
{
    // Empty text still counts as one line, so the label does not collapse when its text is
    // cleared.
    const qsizetype lines = std::max<qsizetype>(linesAt(std::max(width, 1)).size(), 1);
    return int(lines) * QFontMetrics(textFont()).height();
}

void BdElidedLabel::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QRgb color = theme.text.style(m_role).color;
    switch (m_tone) {
    case AppTextTone::Default:
        break;
    case AppTextTone::Muted:
        color = theme.colors.onSurfaceVariant;
        break;
    case AppTextTone::Primary:
        color = theme.colors.primary;
        break;
    case AppTextTone::Error:
        color = theme.colors.error;
        break;
    }
    const QFont font = textFont();
    QPainter painter(this);
    painter.setFont(font);
    painter.setPen(toColor(color));
    // The same line height as in heightForWidth(), so the last line ends at the bottom of the
    // height it asked for.
    const int lineHeight = QFontMetrics(font).height();
    const QStringList lines = linesAt(width());
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(0, i * lineHeight, width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
}

/*
 * Wraps text to a limited number of lines and elides the last. One static line breaker serves both
 * measuring and painting, and both use the same composed font, so the height a layout reserves
 * matches what is drawn at that width. Setters that can change the text's extent request a new
 * layout and a repaint. Nothing is cached: lines are broken again at each measurement and each
 * paint.
 */
#include "ui/core/widgets/bd_elided_label.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QtMath>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

BdElidedLabel::BdElidedLabel(AppTextRole role, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_role(role)
    , m_maxLines(std::max(maxLines, 1))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag on the policy, layouts would not ask for the height that belongs to a
    // given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void BdElidedLabel::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

// Colour does not affect the size, so a repaint is enough.
void BdElidedLabel::setTone(AppTextTone tone)
{
    m_tone = tone;
    update();
}

void BdElidedLabel::setRole(AppTextRole role)
{
    m_role = role;
    updateGeometry();
    update();
}

// The override outlasts a later change of role, since only this setter touches it.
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

void BdElidedLabel::setItalic(bool italic)
{
    m_italic = italic;
    updateGeometry();
    update();
}

void BdElidedLabel::setMaxLines(int maxLines)
{
    // Compares the limit after raising it to 1, so passing 0 to a one-line label changes nothing.
    if (std::max(maxLines, 1) == m_maxLines)
        return;
    m_maxLines = std::max(maxLines, 1);
    updateGeometry();
    update();
}

// Starts from the role's style and lays the overrides on top. Zero letter spacing keeps the
// style's own, while the italic flag is applied even when false.
QFont BdElidedLabel::textFont() const
{
    QFont font = AppTheme::current().text.style(m_role).font();
    if (m_weight)
        font.setWeight(QFont::Weight(*m_weight));
    if (m_letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_letterSpacing);
    font.setItalic(m_italic);
    return font;
}

QStringList BdElidedLabel::linesAt(int width) const
{
    return lines(m_text, textFont(), width, m_maxLines);
}

// The painter must already carry the font the lines were broken with, or their widths will not
// match the box.
void BdElidedLabel::paintLines(QPainter &painter, const QRect &box, const QStringList &lines)
{
    const int height = painter.fontMetrics().height();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        painter.drawText(QRect(box.left(), box.top() + int(i) * height, box.width(), height),
                         Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
    }
}

QStringList BdElidedLabel::lines(const QString &source, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    if (source.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font);
    // A line break in the text starts a new line; QTextLayout breaks only at its own separator.
    QString text = source;
    // One character replaces one, so positions in the layout remain positions in this string.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    // A word longer than the line (a name typed without spaces) breaks instead of spilling out.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < std::max(maxLines, 1)) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 1 this holds on the first pass, so the whole text is elided as one line.
        // With 3, two lines wrap normally and the third takes everything from its start onwards.
        if (lines.size() == std::max(maxLines, 1) - 1) {
            // The last line takes the rest of the text, cut to fit; its breaks become blanks,
            // the blanks it holds stay as typed.
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            rest = rest.trimmed();
            // Returns the rest unchanged when it fits, so an ellipsis appears only where text is
            // cut.
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Trimming removes the blank or separator at which the line was broken.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// Asks for the width of the whole text on one line: an advance of 100.2 gives 101 + 1 = 102. The
// height still goes through the line breaker, so typed line breaks count.
QSize BdElidedLabel::sizeHint() const
{
    // Rounded up: the line breaker measures in fractions, and a width cut down to the whole
    // pixel below would wrap or elide the text it was meant to hold.
    const int width = qCeil(QFontMetricsF(textFont()).horizontalAdvance(m_text)) + 1;
    return {width, heightForWidth(width)};
}

// Zero width lets a layout squeeze the label as far as it needs; one line's height is kept.
QSize BdElidedLabel::minimumSizeHint() const
{
    return {0, QFontMetrics(textFont()).height()};
}

// Empty text still takes one line, so the label keeps its height when its text is cleared. Three
// lines of 16 px give 48.
int BdElidedLabel::heightForWidth(int width) const
{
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
    const int lineHeight = QFontMetrics(font).height();
    // Broken at the actual width, which may differ from the hinted one, and spaced by the same
    // line height that heightForWidth multiplies.
    const QStringList lines = linesAt(width());
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(0, i * lineHeight, width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
}

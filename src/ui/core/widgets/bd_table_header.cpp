/*
 * Paints the column captions on a filled band, at the places BdRowGeometry::spans() gives for the
 * width inside the padding. The height is fixed from the caption font and the padding, so it is
 * set at construction and again whenever the padding changes.
 */
#include "ui/core/widgets/bd_table_header.h"

#include "ui/core/theme/app_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

BdTableHeader::BdTableHeader(QList<BdColumn> columns, QWidget *parent)
    : QWidget(parent)
    , m_columns(std::move(columns))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

void BdTableHeader::setPadding(const QMargins &padding)
{
    m_padding = padding;
    setFixedHeight(sizeHint().height());
    update();
}

QFont BdTableHeader::captionFont() const
{
    QFont font = AppTheme::current().text.labelMedium.font();
    font.setWeight(QFont::Bold);
    return font;
}

// The width is the padding alone, since captions are elided rather than asking for room. A 16-px
// line with the default padding gives a height of 16 + 8 + 8 = 32.
QSize BdTableHeader::sizeHint() const
{
    const int line = QFontMetrics(captionFont()).height();
    return {m_padding.left() + m_padding.right(), line + m_padding.top() + m_padding.bottom()};
}

QList<QRectF> BdTableHeader::captionRects() const
{
    const QRect content = rect().marginsRemoved(m_padding);
    QList<QRectF> out;
    // Spans count from the content's left edge: with a left padding of 16, one at x 100 stands at
    // 116.
    for (const BdCellSpan &span : BdRowGeometry::spans(m_columns, content.width()))
        out.append(QRectF(content.left() + span.x, content.top(), span.width, content.height()));
    return out;
}

void BdTableHeader::paintEvent(QPaintEvent *)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    QPainter painter(this);
    painter.fillRect(rect(), toColor(colors.surfaceContainerHighest));
    const QFont font = captionFont();
    painter.setFont(font);
    painter.setPen(toColor(colors.onSurfaceVariant));
    const QFontMetrics metrics(font);
    const QList<QRectF> rects = captionRects();
    // Bounded by both lists, so a column without a rectangle is skipped rather than read past the
    // end.
    for (int i = 0; i < m_columns.size() && i < rects.size(); ++i) {
        const QString text =
            metrics.elidedText(m_columns[i].label, Qt::ElideRight, int(rects[i].width()));
        painter.drawText(rects[i], int(m_columns[i].align | Qt::AlignVCenter), text);
    }
}

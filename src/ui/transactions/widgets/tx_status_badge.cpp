/*
 * Turns a status into text and two colours, then draws it as a small rounded, bordered label. The
 * widget computes that style once in its constructor and passes it to the same static size and
 * paint functions that callers can use without a widget. Both functions build the same font, so a
 * rect of the computed size fits the drawn text.
 */
#include "ui/transactions/widgets/tx_status_badge.h"

#include "ui/core/theme/app_theme.h"
#include "application/transactions/data/transaction_filter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPadX = 6;
constexpr int kPadY = 2;

QFont badgeFont()
{
    QFont font = AppTheme::current().text.style(AppTextRole::LabelSmall).font();
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

TxStatusBadge::TxStatusBadge(const std::optional<QString> &status, QWidget *parent)
    : QWidget(parent)
    , m_style(styleOf(status))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_style.text);
}

TxBadgeStyle TxStatusBadge::styleOf(const std::optional<QString> &status)
{
    // Only an absent status becomes Completed; a present but empty string matches no case and ends
    // up muted with empty text.
    const QString value = status.value_or(QStringLiteral("Completed"));
    if (value == QLatin1String("Completed"))
        return {txStatusLabel(value), 0xFF16B070, 0xFFE7F7EF};
    if (value == QLatin1String("Saved"))
        return {txStatusLabel(value), 0xFFCC8E30, 0xFFFBF1DF};
    if (value == QLatin1String("Void"))
        return {txStatusLabel(value), 0xFFD1436D, 0xFFFBE7EC};
    const AppColorScheme &colors = AppTheme::current().colors;
    return {value, colors.onSurfaceVariant, colors.surfaceContainerHighest};
}

QSize TxStatusBadge::sizeFor(const QString &text)
{
    const QFontMetrics metrics(badgeFont());
    return {metrics.horizontalAdvance(text) + 2 * kPadX, metrics.height() + 2 * kPadY};
}

void TxStatusBadge::paint(QPainter &painter, const QRectF &rect, const TxBadgeStyle &style)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The 1-pixel pen straddles the path, so half a pixel inward keeps the border inside rect: 60
    // by 20 gives a 59 by 19 outline.
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillPath(path, toColor(style.fill));
    painter.setPen(QPen(toColor(style.foreground), 1));
    painter.drawPath(path);
    painter.setFont(badgeFont());
    painter.drawText(rect, Qt::AlignCenter, style.text);
    painter.restore();
}

QSize TxStatusBadge::sizeHint() const
{
    return sizeFor(m_style.text);
}

void TxStatusBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_style);
}

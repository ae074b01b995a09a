/*
 * Paints a stage name as a small rounded label, with text, border and fill all derived from one
 * stored colour. The constructor resolves that colour once through colorOf, so painting does no
 * parsing and a later theme change does not reach an existing chip. sizeHint and paintEvent take
 * font and padding from the same helpers and must keep doing so, or the text no longer fits its
 * pill. The lookup at the end finds a stage by id in a list.
 */
#include "ui/jobs/widgets/job_status_chip.h"

#include "ui/core/theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QFont chipFont(const QWidget *widget, bool compact)
{
    QFont font = widget->font();
    font.setPixelSize(compact ? 11 : 12);
    font.setWeight(QFont::DemiBold);
    return font;
}

QMargins chipPadding(bool compact)
{
    return compact ? QMargins(8, 2, 8, 2) : QMargins(10, 4, 10, 4);
}

} // namespace

JobStatusChip::JobStatusChip(const JobStatus &status, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_text(status.name)
    , m_color(colorOf(status.color))
    , m_compact(compact)
{
    setObjectName(QStringLiteral("jobStatusChip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QRgb JobStatusChip::colorOf(const std::optional<QString> &text)
{
    const QRgb muted = AppTheme::current().colors.onSurfaceVariant;
    if (!text || text->isEmpty())
        return muted;
    QString digits = *text;
    const qsizetype hash = digits.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        digits.remove(hash, 1);
    // Only plain hexadecimal digits: no sign, space or "0x" that the number parser would take.
    if (digits.isEmpty() || digits.size() > 16)
        return muted;
    for (const QChar c : digits) {
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
            return muted;
    }
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, 16);
    if (!ok)
        return muted;
    // "80FF0000" gives 0x80FF0000, alpha included; beyond eight digits the lowest 32 bits remain.
    if (digits.size() > 6)
        return QRgb(value & 0xFFFFFFFFu);
    // Six digits or fewer carry no alpha, so it is set to opaque: "FF0000" becomes 0xFFFF0000.
    return QRgb(0xFF000000u | (value & 0xFFFFFFu));
}

QSize JobStatusChip::sizeHint() const
{
    const QFontMetrics metrics(chipFont(this, m_compact));
    const QMargins pad = chipPadding(m_compact);
    // Compact adds 8 + 8 + 2 = 18 pixels to the text width and 2 + 2 + 2 = 6 to the height.
    return {metrics.horizontalAdvance(m_text) + pad.left() + pad.right() + 2,
            metrics.height() + pad.top() + pad.bottom() + 2};
}

void JobStatusChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel border, which is centred on its path, inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = QColor::fromRgba(m_color);
    // Scaling the existing alpha keeps a translucent stage colour proportionally fainter.
    fill.setAlphaF(fill.alphaF() * 0.12);
    QColor border = QColor::fromRgba(m_color);
    border.setAlphaF(border.alphaF() * 0.4);
    QPainterPath pill;
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(pill, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(pill);
    painter.setPen(QColor::fromRgba(m_color));
    painter.setFont(chipFont(this, m_compact));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

std::optional<JobStatus> jobStatusById(const QList<JobStatus> &statuses,
                                       const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    for (const JobStatus &status : statuses) {
        if (status.id == *id)
            return status;
    }
    return std::nullopt;
}

/*
 * Draws a small coloured chip for the synchronisation state and opens the status page on a click.
 * syncIndicatorLook() maps a summary to colour, icon, label, count and tooltip; render() stores
 * that look, and measuring and painting both work from it. No look means the chip is hidden. The
 * compact form changes only the padding and the text, not the stored look.
 */
#include "ui/core/navigation/sync_status_indicator.h"

#include "ui/core/navigation/router/app_router.h"
#include "application/sync/sync_status_providers.h"
#include "ui/core/theme/app_theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int chipHeight = 28;
constexpr int paddingX = 10;
constexpr int compactPaddingX = 8;
constexpr int iconSide = 16;
constexpr int iconGap = 6;

// Used for measuring and for painting, so the width always fits the text drawn. It is read from
// the current theme on each call rather than kept.
QFont chipFont()
{
    QFont font = AppTheme::current().text.labelSmall.font();
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

// "Gagal" with a count of 3 reads "Gagal 3"; with 0 the label stands alone.
QString SyncIndicatorLook::text() const
{
    return count > 0 ? label + QLatin1Char(' ') + QString::number(count) : label;
}

// Empty at a count of 0, which leaves the compact chip with its icon only.
QString SyncIndicatorLook::shortText() const
{
    return count > 0 ? QString::number(count) : QString();
}

// Gives none, and so hides the chip, both without a summary and for a state that has no case
// below.
std::optional<SyncIndicatorLook> syncIndicatorLook(const std::optional<SyncSummary> &summary)
{
    if (!summary)
        return std::nullopt;
    switch (summary->state) {
    case SyncState::Failed:
        return SyncIndicatorLook{syncRed, BdIcon::ErrorOutline, QStringLiteral("Gagal"),
                                 summary->dead,
                                 QString::number(summary->dead)
                                     + QStringLiteral(" data gagal terkirim. Ketuk untuk melihat "
                                                      "& mencoba ulang.")};
    // The count is the number of waiting changes; at 0 the tooltip speaks of local data instead of
    // a queue.
    case SyncState::Offline:
        return SyncIndicatorLook{
            syncRed, BdIcon::CloudOff, QStringLiteral("Luring"), summary->pending,
            summary->pending == 0 ? QStringLiteral("Mode luring — data dari penyimpanan lokal")
                                  : QStringLiteral("Luring — ") + QString::number(summary->pending)
                                        + QStringLiteral(" data tersimpan & menunggu sinkron")};
    // The count is fixed at 0, so this state shows no number and its compact form is the bare
    // icon.
    case SyncState::NoLiveUpdates:
        return SyncIndicatorLook{
            syncAmber, BdIcon::SyncDisabled, QStringLiteral("Tidak live"), 0,
            QStringLiteral("Pesanan masuk tidak diperbarui langsung: semua perangkat akun ini "
                           "sedang terhubung. Ketuk untuk detail.")};
    case SyncState::Pending:
        return SyncIndicatorLook{
            syncAmber, BdIcon::CloudSync, QStringLiteral("Sinkron…"), summary->pending,
            QStringLiteral("Menyinkronkan ") + QString::number(summary->pending)
                + QStringLiteral(" data ke cloud…")};
    }
    return std::nullopt;
}

SyncStatusIndicator::SyncStatusIndicator(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    container.listen<std::optional<SyncSummary>>(syncStatusProvider, this,
                                                 [this](const auto &) { render(); });
    render();
}

void SyncStatusIndicator::render()
{
    const std::optional<SyncIndicatorLook> look =
        syncIndicatorLook(m_container.read(syncStatusProvider));
    // Compared before m_look is overwritten, so a repeated summary with the same look emits no
    // signal.
    const bool changed = look != m_look;
    m_look = look;
    setVisible(m_look.has_value());
    setToolTip(m_look ? m_look->tooltip : QString());
    // The size policy is fixed, so the layout must be told to ask for the new size hint when the
    // text changes.
    updateGeometry();
    update();
    // Emitted last, so a receiver that calls fullWidth() or shownText() gets the new values.
    if (changed)
        Q_EMIT lookChanged();
}

// Emits no lookChanged(), since neither the look nor fullWidth() depends on the compact form.
void SyncStatusIndicator::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    updateGeometry();
    update();
}

QString SyncStatusIndicator::shownText() const
{
    if (!m_look)
        return {};
    return m_compact ? m_look->shortText() : m_look->text();
}

// Without text the gap is dropped too: a compact chip with no count is 2 * 8 + 16 + 0 + 1 = 33
// wide. The extra 1 makes up for the fraction that int() cuts off, so the text is not clipped.
int SyncStatusIndicator::widthFor(const QString &text) const
{
    const double advance =
        text.isEmpty() ? 0 : iconGap + QFontMetricsF(chipFont()).horizontalAdvance(text);
    return int(2 * padding() + iconSide + advance + 1);
}

// Measures the full form even while the chip is compact, so a caller can tell whether the full one
// would fit. A text 50 wide gives 2 * 10 + 16 + 6 + 50 + 1 = 93.
int SyncStatusIndicator::fullWidth() const
{
    if (!m_look)
        return 0;
    const double advance = iconGap + QFontMetricsF(chipFont()).horizontalAdvance(m_look->text());
    return int(2 * paddingX + iconSide + advance + 1);
}

int SyncStatusIndicator::padding() const
{
    return m_compact ? compactPaddingX : paddingX;
}

void SyncStatusIndicator::activate()
{
    m_container.read(routerProvider)->push(QStringLiteral("/syncStatusPage"));
}

QSize SyncStatusIndicator::sizeHint() const
{
    return {widthFor(shownText()), chipHeight};
}

void SyncStatusIndicator::paintEvent(QPaintEvent *)
{
    if (!m_look)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel outline inside the widget. At a height of 28 the chip
    // is 27 high, and a radius of 13.5 rounds its ends fully.
    const QRectF chip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withOpacity(m_look->color, 0.4), 1));
    painter.setBrush(withOpacity(m_look->color, 0.12));
    painter.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
    // Follows the same sums as widthFor(): in the full form the icon spans 10 to 26 and the text
    // starts at 32. Changing one without the other would shift or clip the text.
    const QRectF icon(padding(), (height() - iconSide) / 2.0, iconSide, iconSide);
    BdIcons::paint(painter, icon, m_look->icon, toColor(m_look->color));
    painter.setFont(chipFont());
    painter.setPen(toColor(m_look->color));
    painter.drawText(QRectF(icon.right() + iconGap, 0, width(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

void SyncStatusIndicator::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the chip cancels the click, as the release still arrives here after a
    // press inside.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

/*
 * Paints one clickable action by hand and reports a tap through a handler. updateEnabled() derives
 * the enabled state and cursor from the handler and the busy flag, so both setters call it. Busy
 * mode runs an endless animation whose steps only request repaints; paintEvent() reads the current
 * angle from it. Size hints and the shown label share one fixed width for everything but the text,
 * so measuring, shrinking and painting agree.
 */
#include "ui/core/widgets/bd_top_bar_action.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_badge.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "ui/core/widgets/bd_tap.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int paddingX = 12;
constexpr int iconSide = 20;
constexpr int spinnerSide = 18;
constexpr int iconGap = 8;

} // namespace

BdTopBarAction::BdTopBarAction(const QIcon &icon, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_label(label)
    , m_spin(new QVariantAnimation(this))
{
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    // -1 loops until stop(); each turn takes 1000 ms.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setFixedHeight(AppTheme::appBarHeight);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    updateEnabled();
}

void BdTopBarAction::setOnPressed(Handler onPressed)
{
    m_onPressed = std::move(onPressed);
    updateEnabled();
}

void BdTopBarAction::setBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
    updateEnabled();
    update();
}

void BdTopBarAction::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void BdTopBarAction::setBadgeCount(int count)
{
    m_badgeCount = count;
    update();
}

bool BdTopBarAction::showsBadge(int count, bool busy)
{
    return count > 0 && !busy;
}

QFont BdTopBarAction::labelFont() const
{
    return AppTheme::current().text.labelLarge.font();
}

namespace {

// Everything but the label: outlineWidth plus 12 + 20 + 8 + 12, so outlineWidth + 52.
constexpr int chromeWidth = AppTheme::outlineWidth + paddingX + iconSide + iconGap + paddingX;

} // namespace

// A label of 100 laid out 40 short of the size hint gets a room of 60. Width 0 uses the full
// maximum.
QString BdTopBarAction::shownLabel() const
{
    // Laid out narrower than it asked for, the label takes what is left, down to the icon alone.
    const int room =
        width() > 0 && width() < sizeHint().width() ? width() - chromeWidth : maxLabelWidth;
    const QFontMetrics metrics(labelFont());
    // Room that is negative or too narrow even for the ellipsis means no text at all.
    if (room < metrics.horizontalAdvance(QStringLiteral("…")))
        return {};
    return metrics.elidedText(m_label, Qt::ElideRight, std::min(room, maxLabelWidth));
}

QSize BdTopBarAction::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    const int label =
        metrics.horizontalAdvance(metrics.elidedText(m_label, Qt::ElideRight, maxLabelWidth));
    return {chromeWidth + label, AppTheme::appBarHeight};
}

QSize BdTopBarAction::minimumSizeHint() const
{
    return {std::min(sizeHint().width(), chromeWidth), AppTheme::appBarHeight};
}

void BdTopBarAction::updateEnabled()
{
    // The enabled state is overwritten here, so a setEnabled() from outside lasts only until the
    // next handler or busy change.
    const bool active = m_onPressed && !m_busy;
    setEnabled(active);
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();
}

void BdTopBarAction::mousePressEvent(QMouseEvent *event)
{
    // The base class is not called: it would ignore the event and pass the press on to the parent.
    m_pressed = event->button() == Qt::LeftButton;
    update();
}

void BdTopBarAction::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = BdTap::completes(m_pressed, *event, rect());
    m_pressed = false;
    update();
    if (tapped && m_onPressed && !m_busy)
        m_onPressed();
}

void BdTopBarAction::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void BdTopBarAction::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void BdTopBarAction::paintEvent(QPaintEvent *)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    QColor color = m_color.value_or(toColor(colors.onSurface));
    // Scales the colour's own alpha: 1.0 becomes 0.38 and 0.5 becomes 0.19.
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.38f);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 0, AppTheme::outlineWidth, height()), toColor(colors.outline));
    const QRect button = rect().adjusted(AppTheme::outlineWidth, 0, 0, 0);
    // The wash is the action's own colour, at 0.10 when pressed or 0.06 when hovered; a press wins
    // when both hold.
    if (isEnabled() && (m_hovered || m_pressed))
        painter.fillRect(button, withOpacity(color.rgba(), m_pressed ? 0.10 : 0.06));

    const double left = button.left() + paddingX;
    const QRectF iconBox(left, (height() - iconSide) / 2.0, iconSide, iconSide);
    if (m_busy) {
        QRectF spin(0, 0, spinnerSide, spinnerSide);
        // The 18 px spinner is centred in the 20 px icon box, so the label does not shift when
        // busy.
        spin.moveCenter(iconBox.center());
        BdGlyphs::spinner(painter, spin, color, 2, m_spin->currentValue().toDouble());
    } else if (!m_icon.isNull()) {
        painter.drawPixmap(iconBox.toRect(), BdGlyphs::tinted(m_icon, QSize(iconSide, iconSide),
                                                              devicePixelRatioF(), color));
    }
    if (showsBadge())
        BdBadge::paint(painter, QPointF(iconBox.right(), iconBox.top() + 2),
                       BdBadge::text(m_badgeCount), labelFont());
    painter.setFont(labelFont());
    painter.setPen(color);
    // The rectangle has the full label width even in a squeezed action; shownLabel() has already
    // cut the text to fit.
    const QRectF text(iconBox.right() + iconGap, 0, maxLabelWidth, height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shownLabel());
}

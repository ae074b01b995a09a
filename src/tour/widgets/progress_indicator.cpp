/*
 * Shows how far a tour has got, as dots or as text, and animates the dots when the index changes.
 * A change stores the old and the new index and restarts a timer value from 0 to 1; each tick
 * repaints, and painting blends every dot between its look at both indexes. The text styles ignore
 * the animation and switch at once.
 */
#include "tour/widgets/progress_indicator.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// Blends each channel, alpha included: t = 0 gives the first colour and t = 1 the second.
QColor mix(const QColor &from, const QColor &to, double t)
{
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(
        float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
        float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}

} // namespace

// The index counts from 0 and the text from 1, so index 0 of 5 reads "Step 1 of 5" or "1 / 5". The
// other styles have no text and give an empty string.
QString tourProgressText(ProgressIndicatorStyle style, int index, int total)
{
    switch (style) {
    case ProgressIndicatorStyle::Text:
        return QStringLiteral("Step %1 of %2").arg(index + 1).arg(total);
    case ProgressIndicatorStyle::TextCompact:
        return QStringLiteral("%1 / %2").arg(index + 1).arg(total);
    case ProgressIndicatorStyle::Dots:
    case ProgressIndicatorStyle::None:
        break;
    }
    return {};
}

TourProgressIndicator::TourProgressIndicator(int currentIndex, int total,
                                             ProgressIndicatorStyle style, QColor activeColor,
                                             QColor inactiveColor, TourTextStyle textStyle,
                                             QWidget *parent)
    : QWidget(parent)
    , m_index(currentIndex)
    , m_previous(currentIndex)
    , m_total(total)
    , m_style(style)
    , m_active(activeColor)
    , m_inactive(inactiveColor)
    , m_textStyle(std::move(textStyle))
    , m_animation(new QVariantAnimation(this))
{
    // Mouse events pass through to whatever lies beneath the indicator.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(animationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    if (m_style == ProgressIndicatorStyle::None)
        hide();
}

void TourProgressIndicator::setCurrentIndex(int index)
{
    if (index == m_index)
        return;
    // Must be stored before the index is overwritten, as painting needs both ends of the change.
    m_previous = m_index;
    m_index = index;
    // Stopping first makes a change during a running animation start again from 0, with the dots
    // drawn from the last index instead of their half-way look.
    m_animation->stop();
    m_animation->start();
    // The text can change its width, as from "9 / 10" to "10 / 10", so the layout has to ask for
    // the size again.
    updateGeometry();
    update();
}

QString TourProgressIndicator::text() const
{
    return tourProgressText(m_style, m_index, m_total);
}

QSize TourProgressIndicator::sizeHint() const
{
    switch (m_style) {
    // Five dots need 5 * 12 + 8 = 68.
    case ProgressIndicatorStyle::Dots:
        // Every dot is 8 wide with 2 on each side; the current one is 16.
        return {m_total * (dotSize + spacing) + (m_total > 0 ? dotSize : 0), dotSize};
    case ProgressIndicatorStyle::Text:
    case ProgressIndicatorStyle::TextCompact: {
        const QFontMetrics metrics(m_textStyle.font);
        return {metrics.horizontalAdvance(text()), metrics.height()};
    }
    case ProgressIndicatorStyle::None:
        break;
    }
    return {0, 0};
}

double TourProgressIndicator::dotWidth(int dot, int current) const
{
    return dot == current ? 2.0 * dotSize : double(dotSize);
}

QColor TourProgressIndicator::dotColor(int dot, int current) const
{
    // Dots up to and including the current one are active, so the row fills up as the tour
    // advances.
    return dot <= current ? m_active : m_inactive;
}

void TourProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_style == ProgressIndicatorStyle::Text || m_style == ProgressIndicatorStyle::TextCompact) {
        painter.setFont(m_textStyle.font);
        painter.setPen(m_textStyle.color);
        painter.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    if (m_style != ProgressIndicatorStyle::Dots)
        return;
    // Outside a run the final look is drawn, both before the first change and after the animation
    // ends.
    const double t = m_animation->state() == QAbstractAnimation::Running
                         ? m_animation->currentValue().toDouble()
                         : 1.0;
    double x = 0;
    painter.setPen(Qt::NoPen);
    for (int dot = 0; dot < m_total; ++dot) {
        const double from = dotWidth(dot, m_previous);
        // Half-way from dot 1 to dot 2, dot 1 has shrunk from 16 to 12 and dot 2 has grown from 8
        // to 12. The sum stays the same, so the row keeps to the width of the size hint while it
        // moves.
        const double width = from + (dotWidth(dot, m_index) - from) * t;
        painter.setBrush(mix(dotColor(dot, m_previous), dotColor(dot, m_index), t));
        // Half the spacing goes before each dot and half after it, which leaves a full gap between
        // neighbours and half a gap at both ends.
        x += spacing / 2.0;
        const QRectF box(x, (height() - dotSize) / 2.0, width, dotSize);
        painter.drawRoundedRect(box, dotSize / 2.0, dotSize / 2.0);
        x += width + spacing / 2.0;
    }
}

/*
 * Paints a rounded placeholder whose opacity swings between two levels while it is shown, and
 * keeps the application-wide flag for reduced motion. Showing starts the pulse, each new value
 * repaints, and hiding stops it. With the flag set, showEvent() starts nothing and opacity() gives
 * a fixed level.
 */
#include "ui/core/widgets/bd_skeleton.h"

#include "ui/core/theme/app_theme.h"

#include <QApplication>
#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr const char *reducedMotionProperty = "bdReducedMotion";

QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The last point has to be (1, 1), where an easing curve ends.
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

bool BdMotion::isReduced()
{
    // A property that was not set reads as an invalid QVariant, which converts to false.
    return qApp && qApp->property(reducedMotionProperty).toBool();
}

void BdMotion::setReduced(bool reduced)
{
    // Needs an existing application object, unlike isReduced().
    qApp->setProperty(reducedMotionProperty, reduced);
}

BdSkeleton::BdSkeleton(int width, int height, QWidget *parent)
    : QWidget(parent)
    , m_pulse(new QVariantAnimation(this))
{
    if (width == unbounded) {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedSize(width, height);
    }
    setFocusPolicy(Qt::NoFocus);
    m_pulse->setStartValue(dimOpacity);
    m_pulse->setEndValue(brightOpacity);
    m_pulse->setDuration(halfPeriodMs);
    m_pulse->setEasingCurve(easeInOut());
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // There and back again, for as long as the box shows.
    connect(m_pulse, &QVariantAnimation::finished, this, [this] {
        // Stopping part-way emits no finished(), so hiding doesn't restart the pulse. Each
        // direction lasts 900 ms, a full swing 1800 ms.
        m_pulse->setDirection(m_pulse->direction() == QAbstractAnimation::Forward
                                  ? QAbstractAnimation::Backward
                                  : QAbstractAnimation::Forward);
        m_pulse->start();
    });
}

double BdSkeleton::opacity() const
{
    // Read at each paint, so a box already pulsing takes the still level at its next repaint after
    // the flag is set.
    if (BdMotion::isReduced())
        return stillOpacity;
    return m_pulse->currentValue().toDouble();
}

bool BdSkeleton::isAnimating() const
{
    return m_pulse->state() == QAbstractAnimation::Running;
}

void BdSkeleton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!BdMotion::isReduced())
        m_pulse->start();
}

void BdSkeleton::hideEvent(QHideEvent *event)
{
    m_pulse->stop();
    QWidget::hideEvent(event);
}

void BdSkeleton::paintEvent(QPaintEvent *)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(toColor(blend(colors.surface, colors.onSurface, 0.12)));
    painter.drawRoundedRect(QRectF(rect()), AppTheme::radius, AppTheme::radius);
}

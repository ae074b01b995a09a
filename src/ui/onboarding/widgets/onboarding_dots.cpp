/*
 * Draws a row of page dots and moves the highlight from one to another. setCurrent() records the
 * old and new dot and restarts an animation that runs from 0 to 1. Each value asks for a repaint,
 * in which progress() blends both width and colour between the two dots.
 */
#include "ui/onboarding/widgets/onboarding_dots.h"

#include "ui/core/theme/app_theme.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

OnboardingDots::OnboardingDots(int count, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(animationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OnboardingDots::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_previous = m_current;
    m_current = index;
    m_animation->stop();
    m_animation->start();
    update();
}

// An animation that is not running counts as finished, so the dots have their final look before
// the first change as well as after each one.
double OnboardingDots::progress() const
{
    return m_animation->state() == QAbstractAnimation::Running
               ? m_animation->currentValue().toDouble()
               : 1.0;
}

double OnboardingDots::widthOf(int dot) const
{
    const auto target = [dot](int current) {
        return double(dot == current ? currentWidth : dotWidth);
    };
    // Halfway, at 0.5, the old dot has shrunk from 22 to 15 and the new one has grown from 8 to
    // 15. The two always add up to 30, so the row keeps its length.
    const double from = target(m_previous);
    return from + (target(m_current) - from) * progress();
}

QSize OnboardingDots::sizeHint() const
{
    // One dot is wide and the rest narrow: six dots need 5 * 16 + 22 = 102 pixels.
    return {(m_count - 1) * (dotWidth + spacing) + currentWidth, dotWidth};
}

void OnboardingDots::paintEvent(QPaintEvent *)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    const QColor accent = toColor(colors.primary);
    const QColor grey = withOpacity(colors.onSurfaceVariant, 0.3);
    const double t = progress();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    double x = (width() - sizeHint().width()) / 2.0;
    for (int dot = 0; dot < m_count; ++dot) {
        const double width = widthOf(dot);
        const double from = dot == m_previous ? 1.0 : 0.0;
        const double to = dot == m_current ? 1.0 : 0.0;
        // A dot that is both previous and current goes from 1 to 1 and stays fully accented.
        const double accentShare = from + (to - from) * t;
        QColor color;
        color.setRgbF(grey.redF() + (accent.redF() - grey.redF()) * float(accentShare),
                      grey.greenF() + (accent.greenF() - grey.greenF()) * float(accentShare),
                      grey.blueF() + (accent.blueF() - grey.blueF()) * float(accentShare),
                      grey.alphaF() + (accent.alphaF() - grey.alphaF()) * float(accentShare));
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(x, (height() - dotWidth) / 2.0, width, dotWidth),
                                dotWidth / 2.0, dotWidth / 2.0);
        x += width + spacing;
    }
}

/*
 * Animates four squares by running one endless 0 to 1 animation and repainting on each step. The
 * paint code turns the current value into an opacity per square, each following the same wave at
 * its own phase. The animation runs only between show and hide, so a hidden mark causes no
 * repaints.
 */
#include "ui/core/widgets/bd_loading.h"

#include "ui/core/theme/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb brand = 0xFF1DC0B6;

} // namespace

BdLoading::BdLoading(QWidget *parent)
    : BdLoading(defaultSize, defaultGap, parent)
{}

BdLoading::BdLoading(int size, int gap, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_gap(gap)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(periodMs);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Needs m_size and m_gap, which the initialiser list has already set.
    setFixedSize(sizeHint());
}

bool BdLoading::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

// At t = 0.25 square 1 is at 1.0, its neighbours 0 and 3 at 0.625 and square 2 at 0.25. The cosine
// has the same value at t = 0 and t = 1, so the loop restarts without a jump.
double BdLoading::squareOpacity(int square, double t)
{
    // Clockwise order of the squares: 0, 1, 3, 2.
    static constexpr double phases[4] = {0.0, 0.25, 0.75, 0.5};
    const double phase = phases[std::clamp(square, 0, 3)];
    const double wave = 0.5 + 0.5 * std::cos(2 * M_PI * (t - phase));
    return std::clamp(0.25 + 0.75 * wave, 0.0, 1.0);
}

QSize BdLoading::sizeHint() const
{
    return {2 * m_size + m_gap, 2 * m_size + m_gap};
}

void BdLoading::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void BdLoading::hideEvent(QHideEvent *event)
{
    m_animation->stop();
    QWidget::hideEvent(event);
}

void BdLoading::paintEvent(QPaintEvent *)
{
    const double t = m_animation->currentValue().toDouble();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int square = 0; square < 4; ++square) {
        // The remainder gives the column and the quotient the row: with the default sizes, square
        // 2 starts at (0, 20).
        const QRectF box((square % 2) * (m_size + m_gap), (square / 2) * (m_size + m_gap), m_size,
                         m_size);
        painter.setBrush(withOpacity(brand, squareOpacity(square, t)));
        painter.drawRoundedRect(box, AppTheme::radius, AppTheme::radius);
    }
}

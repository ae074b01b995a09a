/*
 * Shows pages side by side by placing them at an offset in pixels. Dragging sets the offset
 * directly, while animateTo() runs it towards a target page; both go through setOffset(), which
 * moves the pages. settleOn() ends a slide, and it alone changes the current index and emits
 * pageSettled.
 */
#include "ui/onboarding/widgets/onboarding_pager.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// A flick this fast (pixels per millisecond) turns the page even when short.
constexpr double flickSpeed = 0.5;

} // namespace

OnboardingPager::OnboardingPager(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(animationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOffset(value.toDouble()); });
    // Stopping the animation midway does not emit finished, so an interrupted slide leaves m_index
    // at the last settled page.
    connect(m_animation, &QVariantAnimation::finished, this, [this] { settleOn(m_target); });
}

void OnboardingPager::addPage(QWidget *page)
{
    page->setParent(this);
    m_pages.append(page);
    layoutPages();
    page->show();
}

void OnboardingPager::animateTo(int index)
{
    if (m_pages.isEmpty())
        return;
    m_target = std::clamp(index, 0, int(m_pages.size()) - 1);
    m_animation->stop();
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(double(m_target * width()));
    m_animation->start();
}

void OnboardingPager::settleOn(int index)
{
    setOffset(double(index * width()));
    // A slide back to the same page corrects the offset but reports nothing.
    if (index == m_index)
        return;
    m_index = index;
    emit pageSettled(index);
}

void OnboardingPager::setOffset(double offset)
{
    m_offset = offset;
    layoutPages();
}

void OnboardingPager::layoutPages()
{
    const int pageWidth = width();
    for (int i = 0; i < m_pages.size(); ++i) {
        // With pages 400 wide and an offset of 400, page 0 lies at -400, page 1 at 0 and page 2 at
        // 400.
        const int left = int(std::lround(i * pageWidth - m_offset));
        m_pages.at(i)->setGeometry(left, 0, pageWidth, height());
    }
}

void OnboardingPager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The running animation aims at a pixel position of the old width, so it is cut short and its
    // target settled by hand.
    if (m_animation->state() == QAbstractAnimation::Running) {
        m_animation->stop();
        settleOn(m_target);
        return;
    }
    m_offset = double(m_index * width());
    layoutPages();
}

void OnboardingPager::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pages.isEmpty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_animation->stop();
    m_dragging = true;
    m_dragStartX = event->position().x();
    m_dragStartOffset = m_offset;
    m_dragStartMs = QDateTime::currentMSecsSinceEpoch();
    event->accept();
}

void OnboardingPager::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const double last = double((m_pages.size() - 1) * width());
    setOffset(std::clamp(m_dragStartOffset - (event->position().x() - m_dragStartX), 0.0, last));
    event->accept();
}

void OnboardingPager::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    // Measured from the settled page, not from the press, so a slide caught midway counts towards
    // the turn.
    const double moved = m_offset - double(m_index * width());
    const double elapsed = std::max<qint64>(1, QDateTime::currentMSecsSinceEpoch() - m_dragStartMs);
    // At width 400 a drag over 80 pixels turns the page. One of 30 pixels turns it in 40 ms (0.75
    // per ms) but slides back after 100 ms (0.3).
    const bool turn = std::abs(moved) > width() * turnShare
                      || (std::abs(moved) > 8 && std::abs(moved) / elapsed > flickSpeed);
    animateTo(turn ? m_index + (moved > 0 ? 1 : -1) : m_index);
    event->accept();
}

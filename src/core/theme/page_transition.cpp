/*
 * Slides a page sideways by its own width, in from the right with a slowing curve or out to the
 * right with a quickening one. The position at the time of the call is the resting place, so the
 * page must be laid out first.
 */
#include "core/theme/page_transition.h"

#include <QPropertyAnimation>
#include <QWidget>

namespace {

QPropertyAnimation *slide(QWidget *page, QPoint from, QPoint to, QEasingCurve::Type curve)
{
    auto *animation = new QPropertyAnimation(page, "pos", page);
    animation->setDuration(PageTransition::durationMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(curve);
    page->move(from);
    // The animation deletes itself when it stops, so the returned pointer must not be used after
    // that.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

} // namespace

QPropertyAnimation *PageTransition::slideIn(QWidget *page)
{
    const QPoint place = page->pos();
    return slide(page, place + QPoint(page->width(), 0), place, QEasingCurve::OutCubic);
}

QPropertyAnimation *PageTransition::slideOut(QWidget *page)
{
    const QPoint place = page->pos();
    return slide(page, place, place + QPoint(page->width(), 0), QEasingCurve::InCubic);
}

#include "ui/core/theme/page_transition.h"

#include <QPropertyAnimation>
#include <QWidget>

namespace {

// The slide from one page width to the right to the page's place.
QPropertyAnimation *slide(QWidget *page, QEasingCurve::Type curve,
                          QAbstractAnimation::Direction direction)
{
    const QPoint place = page->pos();
    auto *animation = new QPropertyAnimation(page, "pos", page);
    animation->setDuration(PageTransition::durationMs);
    animation->setStartValue(place + QPoint(page->width(), 0));
    animation->setEndValue(place);
    animation->setEasingCurve(curve);
    animation->setDirection(direction);
    page->move(direction == QAbstractAnimation::Forward ? place + QPoint(page->width(), 0) : place);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

} // namespace

QPropertyAnimation *PageTransition::slideIn(QWidget *page)
{
    return slide(page, QEasingCurve::OutCubic, QAbstractAnimation::Forward);
}

// Leaving plays the same slide backwards on the ease-in cubic curve, so the page sets off fast
// and slows as it goes, mirroring its entrance.
QPropertyAnimation *PageTransition::slideOut(QWidget *page)
{
    return slide(page, QEasingCurve::InCubic, QAbstractAnimation::Backward);
}

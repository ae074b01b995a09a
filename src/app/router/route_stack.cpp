/*
 * Swaps full-size pages, keeping a covered page alive beneath the new one until the slide ends.
 */
#include "app/router/route_stack.h"

#include "core/theme/page_transition.h"

#include <QPropertyAnimation>
#include <QResizeEvent>

RouteStack::RouteStack(QWidget *parent)
    : QWidget(parent)
{}

void RouteStack::setPage(QWidget *page, bool animated)
{
    QPointer<QWidget> old = m_page;
    m_page = page;
    page->setParent(this);
    page->setGeometry(rect());
    page->show();
    page->raise();
    if (!old)
        return;
    if (!animated || !isVisible()) {
        old->hide();
        old->deleteLater();
        return;
    }
    QPropertyAnimation *slide = PageTransition::slideIn(page);
    // The old page may be gone before the slide ends, hence the guarded pointer.
    connect(slide, &QAbstractAnimation::finished, this, [old] {
        if (old)
            old->deleteLater();
    });
}

void RouteStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Goes over the children, not just m_page, as a page being covered is still one.
    for (QObject *child : children()) {
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
            widget->setGeometry(rect());
    }
}

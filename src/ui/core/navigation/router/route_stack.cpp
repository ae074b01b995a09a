/*
 * Lays full-size pages over one another, with the last entry of m_pages on top. Each change
 * updates the list and shows the new top first, then hides or deletes the other pages, at once or
 * when the slide ends. The entries are weak pointers, so a page destroyed elsewhere reads as null.
 */
#include "ui/core/navigation/router/route_stack.h"

#include "ui/core/theme/page_transition.h"

#include <QPropertyAnimation>
#include <QResizeEvent>

RouteStack::RouteStack(QWidget *parent)
    : QWidget(parent)
{}

void RouteStack::show(QWidget *page)
{
    page->setParent(this);
    page->setGeometry(rect());
    page->show();
    page->raise();
}

void RouteStack::setPage(QWidget *page, bool animated)
{
    const QList<QPointer<QWidget>> old = m_pages;
    m_pages = {page};
    show(page);
    const bool covers = !old.isEmpty() && old.last();
    if (!covers || !animated || !isVisible()) {
        for (const QPointer<QWidget> &gone : old) {
            if (gone) {
                gone->hide();
                gone->deleteLater();
            }
        }
        return;
    }
    QPropertyAnimation *slide = PageTransition::slideIn(page);
    // The old pages stay visible under the slide until it ends. They are captured by value because
    // m_pages already holds only the new page.
    connect(slide, &QAbstractAnimation::finished, this, [old] {
        for (const QPointer<QWidget> &gone : old) {
            if (gone)
                gone->deleteLater();
        }
    });
}

void RouteStack::pushPage(QWidget *page, bool animated)
{
    QPointer<QWidget> below = this->page();
    m_pages.append(page);
    show(page);
    if (!below)
        return;
    if (!animated || !isVisible()) {
        below->hide();
        return;
    }
    QPropertyAnimation *slide = PageTransition::slideIn(page);
    connect(slide, &QAbstractAnimation::finished, this, [this, below] {
        // If the new page was popped before its slide ended, the page below is on top again and
        // must not be hidden.
        if (below && below != this->page())
            below->hide();
    });
}

void RouteStack::popPage()
{
    if (m_pages.size() < 2)
        return;
    const QPointer<QWidget> top = m_pages.takeLast();
    if (QWidget *below = page())
        show(below);
    if (top) {
        top->hide();
        top->deleteLater();
    }
}

void RouteStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Goes over the children rather than m_pages, so pages still being covered by a slide are
    // resized too.
    for (QObject *child : children()) {
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
            widget->setGeometry(rect());
    }
}

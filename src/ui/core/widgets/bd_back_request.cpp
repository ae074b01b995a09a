#include "ui/core/widgets/bd_back_request.h"

#include <QCoreApplication>
#include <QList>
#include <QWidget>

BdBackRequest::BdBackRequest()
    : QEvent(eventType())
{
    // Not taken until a receiver says so.
    setAccepted(false);
}

QEvent::Type BdBackRequest::eventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool BdBackRequest::offerAbove(const QWidget *pages)
{
    // A window's children are kept in their stacking order: the last one is on top.
    const QList<QWidget *> children =
        pages->window()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QWidget *child = *it;
        if (child == pages || child->isAncestorOf(pages))
            return false;
        if (child->isVisible() && offerTo(child))
            return true;
    }
    return false;
}

bool BdBackRequest::offerTo(QWidget *widget)
{
    BdBackRequest request;
    QCoreApplication::sendEvent(widget, &request);
    return request.isAccepted();
}

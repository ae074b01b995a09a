/*
 * Turns mouse presses and hover into two flags that tapShade() maps to an overlay colour for
 * subclasses to paint, and runs the handler when BdTap::completes accepts a release after a press.
 */
#include "ui/core/widgets/bd_tappable.h"

#include "ui/core/widgets/bd_tap.h"

#include <QMouseEvent>

BdTappable::BdTappable(QWidget *parent)
    : QWidget(parent)
{}

void BdTappable::setOnTap(Handler onTap)
{
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

std::optional<QColor> BdTappable::tapShade() const
{
    if (!m_onTap || !(m_pressed || m_hovered))
        return std::nullopt;
    return BdTap::shade(m_pressed);
}

void BdTappable::mousePressEvent(QMouseEvent *event)
{
    m_pressed = m_onTap && event->button() == Qt::LeftButton;
    update();
    QWidget::mousePressEvent(event);
}

void BdTappable::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = BdTap::completes(m_pressed, *event, rect());
    m_pressed = false;
    update();
    if (tapped && m_onTap)
        m_onTap();
}

void BdTappable::enterEvent(QEnterEvent *event)
{
    // Hover is recorded even without a handler, so one set while the pointer rests here shades at
    // once.
    m_hovered = true;
    if (m_onTap)
        update();
    QWidget::enterEvent(event);
}

void BdTappable::leaveEvent(QEvent *event)
{
    m_hovered = false;
    if (m_onTap)
        update();
    QWidget::leaveEvent(event);
}

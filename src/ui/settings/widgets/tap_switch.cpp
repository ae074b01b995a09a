/*
 * Shows a switch in a fixed state and passes taps to a callback; flip() changes neither m_on nor
 * the mark, so a new state needs a new TapSwitch.
 */
#include "ui/settings/widgets/tap_switch.h"

#include "ui/core/widgets/bd_mark.h"

#include <QHBoxLayout>
#include <QMouseEvent>

TapSwitch::TapSwitch(bool on, std::function<void()> flip, QWidget *parent)
    : QWidget(parent)
    , m_on(on)
    , m_flip(std::move(flip))
{
    setObjectName(QStringLiteral("tapSwitch"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *mark = new BdMark(BdMark::Kind::Switch);
    mark->setChecked(on);
    row->addWidget(mark);
    setCursor(Qt::PointingHandCursor);
}

void TapSwitch::flip()
{
    if (m_flip)
        m_flip();
}

void TapSwitch::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void TapSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Letting go outside the switch cancels the tap.
    if (rect().contains(event->position().toPoint()))
        flip();
}

/*
 * Moves through the steps of a tour and keeps at most one overlay entry for the current one. Each
 * move changes the index, then replaces the entry; the card's buttons call back into the
 * controller to make the next move. A step whose target has no rectangle shows no entry, yet the
 * tour stays active at that index and can still be moved on.
 */
#include "tour/tour_controller.h"

#include "tour/widgets/tour_overlay.h"

TourController::TourController(QList<TourStep> steps, QWidget *context,
                               std::function<void()> onComplete, std::function<void()> onSkip,
                               StepChanged onStepChange, QColor overlayColor, QObject *parent)
    : QObject(parent)
    , m_steps(std::move(steps))
    , m_context(context)
    , m_onComplete(std::move(onComplete))
    , m_onSkip(std::move(onSkip))
    , m_onStepChange(std::move(onStepChange))
    , m_overlayColor(overlayColor)
{}

TourController::~TourController()
{
    // Ending, unlike skipping, calls no callback, so destroying the controller reports nothing to
    // the host.
    end();
}

void TourController::start()
{
    if (m_steps.isEmpty())
        return;
    m_index = 0;
    m_active = true;
    if (showStep() && m_onStepChange)
        m_onStepChange(0, m_steps.at(0));
}

void TourController::startFrom(int index)
{
    if (index < 0 || index >= m_steps.size())
        return;
    m_index = index;
    m_active = true;
    if (showStep() && index == 0 && m_onStepChange)
        m_onStepChange(0, m_steps.at(0));
}

void TourController::next()
{
    if (!m_active)
        return;
    // The first test lets a step marked last finish early; the second keeps the index inside the
    // list.
    if (m_steps.at(m_index).isLast || m_index >= m_steps.size() - 1) {
        complete();
        return;
    }
    ++m_index;
    showStep();
    if (m_onStepChange)
        m_onStepChange(m_index, m_steps.at(m_index));
}

void TourController::previous()
{
    if (!m_active || m_index <= 0)
        return;
    --m_index;
    showStep();
    if (m_onStepChange)
        m_onStepChange(m_index, m_steps.at(m_index));
}

void TourController::skip()
{
    removeEntry();
    m_active = false;
    if (m_onSkip)
        m_onSkip();
}

void TourController::end()
{
    removeEntry();
    m_active = false;
}

void TourController::complete()
{
    // The entry and the active flag are cleared before the callback, so a callback that starts the
    // tour again does not have its new state overwritten.
    removeEntry();
    m_active = false;
    if (m_onComplete)
        m_onComplete();
}

void TourController::removeEntry()
{
    if (m_entry)
        m_entry->dismiss();
    m_entry = nullptr;
}

bool TourController::showStep()
{
    // The old entry goes first, so a step without a visible target does not leave the previous
    // card on screen.
    removeEntry();
    QWidget *window = m_context ? m_context->window() : nullptr;
    const TourStep &step = m_steps.at(m_index);
    const std::optional<QRectF> target = tourTargetRect(step.target, window);
    // Also guards the use of the window below.
    if (!target)
        return false;
    // The entry may outlive this controller until the event loop deletes it.
    const QPointer<TourController> self(this);
    TooltipActions actions;
    // Each action checks the guarded pointer, so a click that arrives after the controller is gone
    // does nothing.
    actions.next = [self] {
        if (self)
            self->next();
    };
    actions.previous = [self] {
        if (self)
            self->previous();
    };
    actions.skip = [self] {
        if (self)
            self->skip();
    };
    m_entry = new TourOverlay(window, step, *target, m_index, int(m_steps.size()), m_overlayColor,
                              std::move(actions));
    return true;
}

#pragma once

#include "tour/core/tour_step.h"
#include "tour/widgets/tour_overlay.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// Walks a list of steps over the window of its host widget: each shown step is one overlay
// entry (spotlight and card), replaced by the next. Inactive → start/startFrom → active →
// next/previous → complete, skip or end → inactive without an entry; it can be started again.
// The host ends it when it goes away; the destructor does so too.
class TourController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TourController)

public:
    using StepChanged = std::function<void(int index, const TourStep &step)>;

    TourController(QList<TourStep> steps, QWidget *context, std::function<void()> onComplete,
                   std::function<void()> onSkip, StepChanged onStepChange, QColor overlayColor,
                   QObject *parent = nullptr);
    ~TourController() override;

    // Shows the first step; reports it when its target has a view.
    void start();
    // Shows that step when the index is in range, reporting it only for the first step: a host
    // that shows a step again after moving its target has reported it already.
    void startFrom(int index);
    // Completes on a step marked last or on the final step; otherwise shows and reports the
    // next one. Nothing while inactive.
    void next();
    // Shows and reports the step before; nothing on the first step or while inactive.
    void previous();
    // Removes the entry and reports the skip.
    void skip();
    // Removes the entry without reporting anything.
    void end();

    [[nodiscard]] int currentIndex() const { return m_index; }
    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] const QList<TourStep> &steps() const { return m_steps; }
    [[nodiscard]] QColor overlayColor() const { return m_overlayColor; }
    // The entry on screen, or null.
    [[nodiscard]] TourOverlay *overlayEntry() const { return m_entry; }

private:
    // Replaces the entry by one for the current step; false when its target has no view.
    bool showStep();
    void removeEntry();
    void complete();

    QList<TourStep> m_steps;
    QPointer<QWidget> m_context;
    std::function<void()> m_onComplete;
    std::function<void()> m_onSkip;
    StepChanged m_onStepChange;
    QColor m_overlayColor;
    QPointer<TourOverlay> m_entry;
    int m_index = 0;
    bool m_active = false;
};

#pragma once

#include "tour/core/tour_step.h"
#include "tour/widgets/tooltip_card.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class Spotlight;

// The rectangle of a target in the window's coordinates; none when the target is gone, hidden
// or in another window.
[[nodiscard]] std::optional<QRectF> tourTargetRect(const QWidget *target, const QWidget *window);

// One step on screen: a transparent child of the window, kept raised and sized to it, holding
// the spotlight and the card. While it shows, taps and keys meant for anything else in the
// window are swallowed; keys go to the card.
class TourOverlay final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TourOverlay)

public:
    TourOverlay(QWidget *window, const TourStep &step, QRectF target, int currentIndex,
                int stepCount, QColor overlayColor, TooltipActions actions);
    ~TourOverlay() override;

    [[nodiscard]] Spotlight *spotlight() const { return m_spotlight; }
    [[nodiscard]] TooltipCard *card() const { return m_card; }
    // Hides the entry and lets it go once control returns to the event loop (it may be
    // dismissed from inside one of its own handlers).
    void dismiss();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] bool swallowInput(QObject *watched, QEvent *event);
    void releaseInput();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_target;
    Spotlight *m_spotlight = nullptr;
    TooltipCard *m_card = nullptr;
    bool m_forwarding = false;
    bool m_filtering = false;
};

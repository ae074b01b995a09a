#pragma once

#include "tour/core/enums.h"
#include "tour/core/tour_step.h"

#include <QColor>
#include <QEasingCurve>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QVariantAnimation;
class TourProgressIndicator;

namespace TooltipLayout {

inline constexpr double cardWidth = 280;
// The height placement assumes; the card's real height follows its text.
inline constexpr double assumedHeight = 180;
inline constexpr double gap = 16;
inline constexpr double screenMargin = 20;
inline constexpr double arrowSize = 12;

struct Placement
{
    QPointF position;
    ArrowDirection arrow = ArrowDirection::Up;

    bool operator==(const Placement &) const = default;
};

// Where the card goes on a screen of that size, and where its arrow points. The card keeps the
// 20 margin from the screen's edges; on a screen too small for card and margins it is pinned to
// the top-left margin instead.
[[nodiscard]] Placement calculatePositionAndArrow(QSizeF screen, QRectF target,
                                                  TooltipPosition position);

// The top-left of the arrow's 12 × 12 box relative to the card's top-left: along the edge facing
// the target, its tip at the target's centre as far as the card's corners allow, and just
// outside the card's real edge.
[[nodiscard]] QPointF calculateArrowOffset(ArrowDirection arrow, QRectF target,
                                           QPointF cardPosition, QSizeF cardSize);

// Relative luminance (0 black .. 1 white) of the colour's sRGB value.
[[nodiscard]] double relativeLuminance(const QColor &color);
// Near-black on light backgrounds (luminance above 0.5), white otherwise.
[[nodiscard]] QColor contrastingTextColor(const QColor &background);

enum class NextButtonKind { Text, Chevron, CheckCircle };
// "Next" on a step that is not last shows a chevron, "Done" on the last one a check mark; any
// other label is written out.
[[nodiscard]] NextButtonKind nextButtonKind(const QString &label, bool isLast);

} // namespace TooltipLayout

// What the card's buttons and keys do.
struct TooltipActions
{
    std::function<void()> next;
    std::function<void()> previous;
    std::function<void()> skip;
};

// The card of one step over a transparent layer that fills the screen and swallows taps: icon,
// title, description, skip, previous, progress and next, with an arrow towards the target. It
// takes the keyboard focus: Escape skips, Enter and Space go next, Left and Up go back.
class TooltipCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TooltipCard)

public:
    static constexpr int entranceMs = 400;

    TooltipCard(const TourStep &step, QRectF target, int currentIndex, int stepCount,
                TooltipActions actions, int durationMs = entranceMs,
                QEasingCurve curve = QEasingCurve::OutCubic, QWidget *parent = nullptr);

    // Places the card again for a target that moved.
    void setTarget(QRectF target);

    [[nodiscard]] TooltipLayout::Placement placement() const { return m_placement; }
    // The card's box, without shadow and arrow, in this layer's coordinates (at rest).
    [[nodiscard]] QRect cardGeometry() const;
    // The arrow's box in this layer's coordinates.
    [[nodiscard]] QRectF arrowGeometry() const;
    [[nodiscard]] QAbstractButton *nextButton() const { return m_next; }
    [[nodiscard]] QAbstractButton *previousButton() const { return m_previous; }
    [[nodiscard]] QAbstractButton *skipButton() const { return m_skip; }
    [[nodiscard]] TourProgressIndicator *progress() const { return m_progress; }
    [[nodiscard]] QVariantAnimation *entrance() const { return m_entrance; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildContent(const TourStep &step, int currentIndex, int stepCount);
    void place();
    void animate(double t);

    TourStep m_step;
    QRectF m_target;
    int m_index;
    TooltipActions m_actions;
    QEasingCurve m_curve;
    QColor m_textColor;
    TooltipLayout::NextButtonKind m_nextKind;
    TooltipLayout::Placement m_placement;
    QWidget *m_motion = nullptr;
    QWidget *m_box = nullptr;
    QAbstractButton *m_next = nullptr;
    QAbstractButton *m_previous = nullptr;
    QAbstractButton *m_skip = nullptr;
    TourProgressIndicator *m_progress = nullptr;
    QVariantAnimation *m_entrance = nullptr;
    double m_progressT = 0;
    bool m_entered = false;
};

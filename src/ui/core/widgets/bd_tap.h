#pragma once

#include <QColor>

class QEvent;
class QMouseEvent;
class QRect;
class QWidget;

// The kit's tap: a left press, then a left release inside the same widget.
namespace BdTap {

// Whether `release` completes a tap on `area` after the press state `pressed`.
[[nodiscard]] bool completes(bool pressed, const QMouseEvent &release, const QRect &area);
// What shades a tappable surface: the on-surface colour, stronger pressed than hovered.
[[nodiscard]] QColor shade(bool pressed);

} // namespace BdTap

// Taps on rows a widget watches through its event filter, at most one pressed at a time.
class BdRowTaps final
{
public:
    // Feeds one event of a watched row; returns the row when the event completes a tap on it.
    [[nodiscard]] QWidget *tapped(QWidget *row, const QEvent *event);
    // Forgets a pending press, as when the rows are rebuilt.
    void reset() { m_pressed = nullptr; }

private:
    QWidget *m_pressed = nullptr;
};

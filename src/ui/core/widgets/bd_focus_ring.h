#pragma once

class QColor;
class QFocusEvent;
class QPainter;
class QRectF;
class QWidget;

// The ring a focused control shows when the focus came from the keyboard, as desktops do: Tab
// shows where the focus is, a click gives focus without a ring.
namespace BdFocusRing {

inline constexpr double width = 2.0;
// Between the control's edge and its ring.
inline constexpr double inset = 2.0;

// Fed by the control's focusInEvent: Tab, Backtab and shortcuts count as the keyboard; focus
// that comes back with its window keeps what it had.
void focusIn(QWidget *widget, const QFocusEvent &event);
[[nodiscard]] bool shown(const QWidget *widget);
// Drawn inside `box` (inset by the constants above), with the kit's corner radius.
void paint(QPainter &painter, const QRectF &box, const QColor &color);

} // namespace BdFocusRing

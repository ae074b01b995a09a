#pragma once

#include <QEvent>

class QWidget;

// One press of the system back (Esc, Alt+Left, the mouse's Back button) offered to what stands
// over a window's pages: a pushed page, a sheet or a panel takes it by accepting the event (and
// closing or stepping back), anything else lets it pass to what lies below.
class BdBackRequest final : public QEvent
{
public:
    BdBackRequest();

    [[nodiscard]] static QEvent::Type eventType();
    // Offers the back to the window's children above `pages` (the one holding them), top first;
    // true when one took it.
    [[nodiscard]] static bool offerAbove(const QWidget *pages);
    // Offers the back to `widget` alone; true when it took it.
    [[nodiscard]] static bool offerTo(QWidget *widget);
};

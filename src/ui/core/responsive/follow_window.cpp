/*
 * Moves self's event filter from the previously held window to its current one, doing nothing if
 * they are the same.
 */
#include "ui/core/responsive/follow_window.h"

#include <QWidget>

void followWindow(QWidget *self, QPointer<QWidget> &window)
{
    if (window == self->window())
        return;
    // The QPointer is null on the first call and after the old window's destruction.
    if (window)
        window->removeEventFilter(self);
    window = self->window();
    window->installEventFilter(self);
}

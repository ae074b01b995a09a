#pragma once

#include <QPointer>

class QWidget;

// Keeps self's event filter on its current window (held in window), so that self sees the window's
// resizes and can relayout across the tablet line. Called from self's showEvent, as reparenting
// can move it to another window.
void followWindow(QWidget *self, QPointer<QWidget> &window);

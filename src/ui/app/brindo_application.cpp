/*
 * Wraps Qt's event delivery in a catch-all; an exception the hook accepts makes the event count as
 * not handled.
 */
#include "ui/app/brindo_application.h"

#include "ui/app/error_filter.h"

BrindoApplication::BrindoApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{}

bool BrindoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (!reportUncaughtError(std::current_exception()))
            throw;
        return false;
    }
}

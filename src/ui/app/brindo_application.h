#pragma once

#include <QApplication>

// The application object. An exception that leaves an event handler goes to the uncaught-error
// hook; one the hook does not handle ends the program as before.
class BrindoApplication final : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrindoApplication)

public:
    BrindoApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

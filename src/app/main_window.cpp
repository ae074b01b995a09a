/*
 * Shows the application name centred in a top-level window that opens at 1280 by 800.
 */
#include "app/main_window.h"

#include <QLabel>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Brindo"));
    auto *label = new QLabel(QStringLiteral("Brindo"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1280, 800);
}

#include "app/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brindo"));
    QApplication::setApplicationName(QStringLiteral("Brindo"));
    QApplication::setApplicationVersion(QStringLiteral(BRINDO_VERSION));
    MainWindow window;
    window.show();
    return app.exec();
}

#include "ui/app/brindo_application.h"
#include "ui/app/brindo_bootstrap.h"
#include "ui/app/error_filter.h"
#include "ui/app/instance_lock.h"
#include "ui/app/main_window_geometry.h"
#include "application/core/database/database_providers.h"
#include "foundation/utils/app_info.h"

#include <QLockFile>
#include <QMessageBox>
#include <QScreen>
#include <QThreadPool>

#include <exception>

int main(int argc, char *argv[])
{
    BrindoApplication app(argc, argv);
    installBenignErrorFilter();
    QApplication::setOrganizationName(AppInfo::name());
    QApplication::setApplicationName(AppInfo::name());
    QApplication::setApplicationVersion(AppInfo::versionName());

    std::unique_ptr<QLockFile> running;
    try {
        running = InstanceLock::acquire(databaseFolder());
        if (!running) {
            QMessageBox::warning(nullptr, AppInfo::name(),
                                 QString::fromUtf8(InstanceLock::alreadyRunningText));
            return 1;
        }
    } catch (const std::exception &) {
        // No folder to lock: the start-up check reports that on its own screen.
    }

    int code = 0;
    {
        BrindoBootstrap root;
        root.setWindowTitle(AppInfo::name());
        // Fits the screen now; the size and position of the last run follow once the device
        // preferences are read.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            root.setGeometry(MainWindowGeometry::initial(screen->availableGeometry()));
        else
            root.resize(MainWindowGeometry::preferredSize);
        root.show();
        code = app.exec();
        // Work still running uses what the container built: let it end first.
        QThreadPool::globalInstance()->waitForDone();
    }
    return code;
}

#include "app/brindo_application.h"
#include "app/brindo_bootstrap.h"
#include "app/error_filter.h"
#include "core/utils/app_info.h"

#include <QThreadPool>

int main(int argc, char *argv[])
{
    BrindoApplication app(argc, argv);
    installBenignErrorFilter();
    QApplication::setOrganizationName(AppInfo::name());
    QApplication::setApplicationName(AppInfo::name());
    QApplication::setApplicationVersion(AppInfo::versionName());

    int code = 0;
    {
        BrindoBootstrap root;
        root.setWindowTitle(AppInfo::name());
        root.resize(1280, 800);
        root.show();
        code = app.exec();
        // Work still running uses what the container built: let it end first.
        QThreadPool::globalInstance()->waitForDone();
    }
    return code;
}

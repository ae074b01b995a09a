/*
 * Supplies the factories for the app-wide coordinators; nothing is built until a factory is
 * called, and each call makes a new object that is handed the application widget.
 */
#include "ui/app/page_wrappers.h"

#include "ui/app/app_update_coordinator.h"
#include "ui/backup/lite_backup_login_coordinator.h"

#include <QWidget>

QList<PageWrapperFactory> appPageWrappers()
{
    return {
        [](ProviderContainer &container, QWidget *app) -> QObject * {
            return new AppUpdateCoordinator(container, app);
        },
        [](ProviderContainer &container, QWidget *app) -> QObject * {
            return new LiteBackupLoginCoordinator(container, app);
        },
        // Next, as it is built: SyncScope.
    };
}

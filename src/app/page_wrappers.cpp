#include "app/page_wrappers.h"

#include "app/app_update_coordinator.h"

#include <QWidget>

QList<PageWrapperFactory> appPageWrappers()
{
    return {
        [](ProviderContainer &container, QWidget *app) -> QObject * {
            return new AppUpdateCoordinator(container, app);
        },
        // Next, in this order, as they are built: LiteBackupLoginCoordinator (given the root
        // navigator key) and SyncScope.
    };
}

/*
 * Wires the update flow: a release API over the cloud client, a service that opens the offered
 * link, and a controller that holds the state. Each provider watches those it is built from, so
 * another client or changed cloud settings lead to a new API, service and controller.
 */
#include "application/services/update/app_update_providers.h"

#include "application/core/app/app_providers.h"
#include "application/core/providers/keep_alive.h"
#include "data/remote/app_release_api.h"
#include "data/remote/directus_client.h"
#include "application/services/update/app_update_controller.h"

#include <QDesktopServices>
#include <QUrl>

UrlLauncher desktopUrlLauncher()
{
    // The desktop's services hand the link to a detached process, which needs no GUI thread.
    return [](const QString &url) { return QDesktopServices::openUrl(QUrl(url)); };
}

const Provider<std::shared_ptr<AppReleaseApi>>
    appReleaseApiProvider(QStringLiteral("appReleaseApiProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        // The API is built on a plain reference to the client, so the shared client is handed
        // along to live as long as the API; otherwise the reference could outlast it.
        return keepingAlive(std::make_unique<AppReleaseApi>(
                                *client, ref.watch(cloudSettingsProvider).releaseFlowId),
                            client);
    });

const Provider<std::shared_ptr<AppUpdateService>>
    appUpdateServiceProvider(QStringLiteral("appUpdateServiceProvider"), [](ProviderRef &ref) {
        return std::make_shared<AppUpdateService>(desktopUrlLauncher(),
                                                  ref.watch(appReleaseApiProvider));
    });

const NotifierProvider<AppUpdateController> appUpdateControllerProvider(
    QStringLiteral("appUpdateControllerProvider"), [](ProviderRef &ref) {
        return std::make_shared<AppUpdateController>(ref.watch(appUpdateServiceProvider),
                                                     ref.watch(analyticsProvider));
    });

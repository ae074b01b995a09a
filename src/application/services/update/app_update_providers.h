#pragma once

#include "application/core/providers/provider_container.h"
#include "application/services/update/app_update_service.h"

#include <memory>

class AppReleaseApi;
class AppUpdateController;

// Opens a link in the desktop's browser; safe to call from a worker.
[[nodiscard]] UrlLauncher desktopUrlLauncher();

extern const Provider<std::shared_ptr<AppReleaseApi>> appReleaseApiProvider;
extern const Provider<std::shared_ptr<AppUpdateService>> appUpdateServiceProvider;
extern const NotifierProvider<AppUpdateController> appUpdateControllerProvider;

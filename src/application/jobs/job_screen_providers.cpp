/*
 * Keeps the jobs page's two view choices, which start with finished jobs hidden and no stage
 * filter, and supplies a link opener and the chat base address for customer notices. The opener
 * sits behind a provider, so callers depend on a function type, not on the desktop.
 */
#include "application/jobs/job_screen_providers.h"

#include "data/remote/build_settings.h"
#include "application/services/update/app_update_providers.h"

#include <memory>

const NotifierProvider<ValueNotifier<bool>> jobsShowFinishedProvider(
    QStringLiteral("jobsShowFinishedProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<bool>>(false); }, true);

const NotifierProvider<ValueNotifier<std::optional<QString>>> jobsFilterStatusProvider(
    QStringLiteral("jobsFilterStatusProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<std::optional<QString>>>(); }, true);

const Provider<JobUrlLauncher> jobUrlLauncherProvider(QStringLiteral("jobUrlLauncherProvider"),
                                                      [](ProviderRef &) -> JobUrlLauncher {
                                                          return desktopUrlLauncher();
                                                      });

const Provider<QString>
    jobNoticeChatUrlProvider(QStringLiteral("jobNoticeChatUrlProvider"), [](ProviderRef &) {
        // Trimmed so that a setting of blanks alone counts as empty.
        return QString::fromUtf8(BuildSettings::WhatsAppChatUrl).trimmed();
    });

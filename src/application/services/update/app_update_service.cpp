#include "application/services/update/app_update_service.h"

#include "data/remote/app_release_api.h"

AppUpdateService::AppUpdateService(UrlLauncher launcher, std::shared_ptr<AppReleaseApi> releases)
    : m_launcher(std::move(launcher))
    , m_releases(std::move(releases))
{}

std::optional<AppUpdateOffer> AppUpdateService::check()
{
    return std::nullopt;
}

AppUpdateApplyResult AppUpdateService::apply(const AppUpdateOffer &offer)
{
    if (offer.downloadUrl.isEmpty() || !m_launcher)
        return AppUpdateApplyResult::Failed;
    // One retry when the launcher throws; a plain "no" is final.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            return m_launcher(offer.downloadUrl) ? AppUpdateApplyResult::Completed
                                                 : AppUpdateApplyResult::Failed;
        } catch (const std::exception &) {
            continue; // the second attempt, or Failed after it
        }
    }
    return AppUpdateApplyResult::Failed;
}

/*
 * Drives the update flow as a series of published states: checking, then available, up to date or
 * failed, and after acceptance applying, then completed or failed. The service's work runs through
 * runAsync, and its continuation sets the next state and logs the event. The offer travels inside
 * the state, so accept and dismiss act on whatever the state currently holds.
 */
#include "application/services/update/app_update_controller.h"

#include "foundation/analytics/analytics_service.h"
#include "foundation/utils/run_async.h"

#include <QFuture>

AppUpdateController::AppUpdateController(std::shared_ptr<AppUpdateService> service,
                                         std::shared_ptr<AnalyticsService> analytics)
    : m_service(std::move(service))
    , m_analytics(std::move(analytics))
{}

QFuture<void> AppUpdateController::check(bool force)
{
    // An unforced check runs once per controller. The flag is set before the work starts, so a
    // failed check also needs force to be repeated.
    if (!force && m_checked)
        return QtFuture::makeReadyFuture();
    // Even a forced check is ignored while one is running or an update is being applied.
    if (state().phase == AppUpdatePhase::Checking || state().phase == AppUpdatePhase::Applying)
        return QtFuture::makeReadyFuture();
    m_checked = true;
    set({AppUpdatePhase::Checking, std::nullopt});
    // The job holds its own shared pointer, which keeps the service alive until the work ends.
    // Checking also clears the old offer, so accept does nothing meanwhile.
    return thenOn(this, runAsync([service = m_service] { return service->check(); }),
                  [this](QFuture<std::optional<AppUpdateOffer>> done) {
                      try {
                          // Rethrows whatever the background check threw, which the handler below
                          // turns into Failed.
                          const std::optional<AppUpdateOffer> offer = done.result();
                          if (!offer) {
                              set({AppUpdatePhase::UpToDate, std::nullopt});
                              return;
                          }
                          set({AppUpdatePhase::Available, offer});
                          m_analytics->log(QStringLiteral("update_available"),
                                           {{QStringLiteral("target_build"), offer->targetBuild},
                                            {QStringLiteral("required"), offer->required}});
                      } catch (const std::exception &) {
                          set({AppUpdatePhase::Failed, std::nullopt});
                      }
                  });
}

void AppUpdateController::dismiss()
{
    // A required offer cannot be dismissed. An optional one stays in the state afterwards, so it
    // can still be accepted.
    if (state().offer && state().offer->required)
        return;
    set({AppUpdatePhase::Dismissed, state().offer});
    m_analytics->log(QStringLiteral("update_dismissed"));
}

QFuture<void> AppUpdateController::accept()
{
    if (!state().offer)
        return QtFuture::makeReadyFuture();
    // Copied because set replaces the state it comes from, and the background job needs its own
    // value.
    const AppUpdateOffer offer = *state().offer;
    set({AppUpdatePhase::Applying, offer});
    m_analytics->log(QStringLiteral("update_accepted"),
                     {{QStringLiteral("required"), offer.required}});
    return thenOn(this, runAsync([service = m_service, offer] { return service->apply(offer); }),
                  [this, offer](QFuture<AppUpdateApplyResult> done) {
                      AppUpdateApplyResult result = AppUpdateApplyResult::Failed;
                      try {
                          result = done.result();
                      } catch (const std::exception &) {
                          result = AppUpdateApplyResult::Failed; // the launcher threw twice
                      }
                      // Any other result counts as a failure. The offer is kept then, so accept
                      // can be called again, unlike after a failed check.
                      if (result == AppUpdateApplyResult::Completed) {
                          set({AppUpdatePhase::Completed, offer});
                          m_analytics->log(QStringLiteral("update_completed"));
                      } else {
                          set({AppUpdatePhase::Failed, offer});
                          m_analytics->log(QStringLiteral("update_failed"));
                      }
                  });
}

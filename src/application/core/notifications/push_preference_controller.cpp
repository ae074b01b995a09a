/*
 * Mirrors the service's push switch as an observable bool that moves only once the service
 * confirms the change.
 */
#include "application/core/notifications/push_preference_controller.h"

#include "foundation/utils/run_async.h"
#include "application/core/notifications/push_notification_service.h"

#include <QPromise>

// The base reads service before the member takes it over, so it must not be null.
PushPreferenceController::PushPreferenceController(std::shared_ptr<PushNotificationService> service)
    : ValueNotifier<bool>(service->enabled())
    , m_service(std::move(service))
{}

QFuture<bool> PushPreferenceController::setEnabled(bool enabled)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    thenOn(this, m_service->setEnabled(enabled), [this, promise, enabled](QFuture<bool> done) {
        const bool tookEffect = done.resultCount() > 0 && done.result();
        // Set before the answer goes out, so a caller told true already reads the new value.
        if (tookEffect)
            set(enabled);
        promise->addResult(tookEffect);
        promise->finish();
    });
    return promise->future();
}

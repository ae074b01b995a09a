#pragma once

#include "foundation/utils/change_notifier.h"
#include "application/services/update/app_update_service.h"

#include <QFuture>

#include <optional>

class AnalyticsService;

enum class AppUpdatePhase {
    Idle,
    Checking,
    UpToDate,
    Available,
    Applying,
    Completed,
    Dismissed,
    Failed
};

struct AppUpdateState
{
    AppUpdatePhase phase = AppUpdatePhase::Idle;
    std::optional<AppUpdateOffer> offer;

    bool operator==(const AppUpdateState &) const = default;
};

// Holds the state of the update flow on the GUI thread; the service runs on a worker.
class AppUpdateController final : public ValueNotifier<AppUpdateState>
{
public:
    AppUpdateController(std::shared_ptr<AppUpdateService> service,
                        std::shared_ptr<AnalyticsService> analytics);

    // Once per run unless forced; never while checking or applying. The returned future ends
    // when the check has settled.
    QFuture<void> check(bool force = false);
    QFuture<void> accept();
    void dismiss();

private:
    std::shared_ptr<AppUpdateService> m_service;
    std::shared_ptr<AnalyticsService> m_analytics;
    bool m_checked = false;
};

#pragma once

#include "foundation/utils/change_notifier.h"

#include <QFuture>

#include <memory>

class PushNotificationService;

// Whether push is on for this device, as the notification settings show it.
class PushPreferenceController final : public ValueNotifier<bool>
{
public:
    explicit PushPreferenceController(std::shared_ptr<PushNotificationService> service);

    // The state follows only a switch that took effect; the answer says whether it did.
    QFuture<bool> setEnabled(bool enabled);

private:
    std::shared_ptr<PushNotificationService> m_service;
};

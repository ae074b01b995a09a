#pragma once

#include "foundation/models/directus_user.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ProviderContainer;

// Ties push to the session for the life of the application: registers the device when another
// user signs in or the operational branch changes, and routes an opened notification once the
// session is restored and a user of the same tenant is signed in.
class PushNotificationLifecycle final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PushNotificationLifecycle)

public:
    // Moves the application to a location, replacing the current one.
    using Navigate = std::function<void(const QString &location)>;

    PushNotificationLifecycle(ProviderContainer &container, Navigate navigate,
                              QObject *parent = nullptr);

    // Routes the pending notification when it may be; otherwise it stays pending.
    void drain();

private:
    ProviderContainer &m_container;
    Navigate m_navigate;
    std::optional<QString> m_previousUserId;
};

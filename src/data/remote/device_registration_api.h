#pragma once

#include "foundation/utils/json_fwd.h"

#include <QString>

#include <optional>

class DirectusClient;

// Registers this device's push token on the cloud server through two server flows. Blocking;
// lets the client's HttpException through. A flow id the build left empty sends nothing.
class DeviceRegistrationApi final
{
public:
    DeviceRegistrationApi(DirectusClient &client, QString registerFlowId, QString unregisterFlowId);

    // Sends the device object unchanged.
    void registerDevice(const Json &device);
    // "token" goes along only when there is one and it is not empty.
    void unregisterDevice(const QString &installationId, const std::optional<QString> &token);

    [[nodiscard]] static QString flowPath(const QString &flowId);

private:
    DirectusClient &m_client;
    QString m_registerFlowId;
    QString m_unregisterFlowId;
};

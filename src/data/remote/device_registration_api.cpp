/*
 * Builds the trigger path of a server flow and posts a JSON body to it through the shared client,
 * which must outlive this object.
 */
#include "data/remote/device_registration_api.h"

#include "foundation/utils/json.h"
#include "data/remote/directus_client.h"

DeviceRegistrationApi::DeviceRegistrationApi(DirectusClient &client, QString registerFlowId,
                                             QString unregisterFlowId)
    : m_client(client)
    , m_registerFlowId(std::move(registerFlowId))
    , m_unregisterFlowId(std::move(unregisterFlowId))
{}

// The id is passed as a path segment of its own, after "flows" and "trigger".
QString DeviceRegistrationApi::flowPath(const QString &flowId)
{
    return DirectusClient::path({QStringLiteral("flows"), QStringLiteral("trigger"), flowId});
}

void DeviceRegistrationApi::registerDevice(const Json &device)
{
    // A build without the flow has nothing to call; "/flows/trigger/" alone is no flow.
    if (m_registerFlowId.isEmpty())
        return;
    m_client.post(flowPath(m_registerFlowId), device);
}

void DeviceRegistrationApi::unregisterDevice(const QString &installationId,
                                             const std::optional<QString> &token)
{
    // Checked apart from the register flow, so either one can be configured without the other.
    if (m_unregisterFlowId.isEmpty())
        return;
    Json body = {{"installation_id", installationId}};
    if (token && !token->isEmpty())
        body["token"] = *token;
    m_client.post(flowPath(m_unregisterFlowId), body);
}

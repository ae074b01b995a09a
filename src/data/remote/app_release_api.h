#pragma once

#include <QString>

class DirectusClient;

// Holds what a release check would ask: the cloud client and the release flow id. This build is
// offered no updates, so nothing asks it anything yet.
class AppReleaseApi final
{
public:
    AppReleaseApi(DirectusClient &client, QString releaseFlowId);

    [[nodiscard]] DirectusClient &client() const { return m_client; }
    [[nodiscard]] const QString &releaseFlowId() const { return m_releaseFlowId; }

private:
    DirectusClient &m_client;
    QString m_releaseFlowId;
};

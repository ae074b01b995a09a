#pragma once

#include <QString>

// What the build says about the cloud server: its address, the ids of its roles and flows.
struct CloudSettings
{
    QString baseUrl;
    QString ownerRoleId;
    QString adminRoleId;
    QString kasirRoleId;
    QString jobsFlowId;
    QString staffListFlowId;
    QString staffInviteFlowId;
    QString deviceRegisterFlowId;
    QString deviceUnregisterFlowId;
    QString releaseFlowId;

    // The build settings; a non-empty BRINDO_CLOUD_URL in the environment replaces the address
    // (./scripts/run points it at the local server it starts).
    [[nodiscard]] static CloudSettings fromBuild();
};

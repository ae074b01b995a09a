#pragma once

#include <QString>

// What the build says about the cloud server: its address, the ids of its roles and flows, the
// demo accounts, and the support team's chat number.
struct CloudSettings
{
    QString baseUrl;
    // The self-order web service (table QR tokens, order review).
    QString selfOrderUrl;
    QString ownerRoleId;
    QString adminRoleId;
    QString kasirRoleId;
    QString jobsFlowId;
    QString staffListFlowId;
    QString staffInviteFlowId;
    QString deviceRegisterFlowId;
    QString deviceUnregisterFlowId;
    QString releaseFlowId;
    QString migrationCompleteFlowId;
    QString demoLiteEmail;
    QString demoLitePassword;
    QString demoProEmail;
    QString demoProPassword;
    // The support team's chat number; empty when the build has none.
    QString supportChatNumber;

    // The build settings; a non-empty BRINDO_CLOUD_URL in the environment replaces the address
    // (./scripts/run points it at the local server it starts), BRINDO_SELF_ORDER_URL the
    // self-order service's (which otherwise is the build's, or else the cloud address), and
    // non-empty BRINDO_DEMO_LITE_EMAIL, BRINDO_DEMO_LITE_PASSWORD, BRINDO_DEMO_PRO_EMAIL and
    // BRINDO_DEMO_PRO_PASSWORD replace the demo accounts (the local server makes them with its own
    // passwords).
    [[nodiscard]] static CloudSettings fromBuild();
};

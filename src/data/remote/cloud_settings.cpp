/*
 * Gathers the cloud settings from constants fixed at build time and lets the environment replace
 * the two addresses and the demo accounts. Role ids, flow ids and the chat number come from the
 * build alone, so no variable changes them. The environment is read anew on each call.
 */
#include "data/remote/cloud_settings.h"

#include "data/remote/build_settings.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

// The environment's value when it is set and not blank, else the build's.
QString settingOf(const char *name, const char *built)
{
    // An override can replace a built value but never blank it. Spaces around it are dropped, also
    // for a password.
    const QByteArray override = qgetenv(name).trimmed();
    return QString::fromUtf8(override.isEmpty() ? QByteArray(built) : override);
}

} // namespace

CloudSettings CloudSettings::fromBuild()
{
    CloudSettings settings;
    settings.baseUrl = settingOf("BRINDO_CLOUD_URL", BuildSettings::CloudUrl);
    settings.selfOrderUrl = settingOf("BRINDO_SELF_ORDER_URL", BuildSettings::SelfOrderUrl);
    // This has to follow the base address, so that an overridden one carries over: with only
    // BRINDO_CLOUD_URL set and no self-order address in the build, both settings hold the
    // BRINDO_CLOUD_URL value.
    if (settings.selfOrderUrl.isEmpty())
        settings.selfOrderUrl = settings.baseUrl;
    settings.ownerRoleId = QString::fromUtf8(BuildSettings::OwnerRoleId);
    settings.adminRoleId = QString::fromUtf8(BuildSettings::AdminRoleId);
    settings.kasirRoleId = QString::fromUtf8(BuildSettings::KasirRoleId);
    settings.jobsFlowId = QString::fromUtf8(BuildSettings::JobsFlowId);
    settings.staffListFlowId = QString::fromUtf8(BuildSettings::StaffListFlowId);
    settings.staffInviteFlowId = QString::fromUtf8(BuildSettings::StaffInviteFlowId);
    settings.deviceRegisterFlowId = QString::fromUtf8(BuildSettings::DeviceRegisterFlowId);
    settings.deviceUnregisterFlowId = QString::fromUtf8(BuildSettings::DeviceUnregisterFlowId);
    settings.releaseFlowId = QString::fromUtf8(BuildSettings::ReleaseFlowId);
    settings.migrationCompleteFlowId = QString::fromUtf8(BuildSettings::MigrationCompleteFlowId);
    settings.demoLiteEmail = settingOf("BRINDO_DEMO_LITE_EMAIL", BuildSettings::DemoLiteEmail);
    settings.demoLitePassword =
        settingOf("BRINDO_DEMO_LITE_PASSWORD", BuildSettings::DemoLitePassword);
    settings.demoProEmail = settingOf("BRINDO_DEMO_PRO_EMAIL", BuildSettings::DemoProEmail);
    settings.demoProPassword =
        settingOf("BRINDO_DEMO_PRO_PASSWORD", BuildSettings::DemoProPassword);
    settings.supportChatNumber = QString::fromUtf8(BuildSettings::SupportChatNumber).trimmed();
    return settings;
}

#include "data/remote/cloud_settings.h"

#include "data/remote/build_settings.h"

#include <QByteArray>
#include <QtGlobal>

CloudSettings CloudSettings::fromBuild()
{
    CloudSettings settings;
    settings.baseUrl = QString::fromUtf8(BuildSettings::CloudUrl);
    const QByteArray override = qgetenv("BRINDO_CLOUD_URL");
    if (!override.trimmed().isEmpty())
        settings.baseUrl = QString::fromUtf8(override.trimmed());
    settings.ownerRoleId = QString::fromUtf8(BuildSettings::OwnerRoleId);
    settings.adminRoleId = QString::fromUtf8(BuildSettings::AdminRoleId);
    settings.kasirRoleId = QString::fromUtf8(BuildSettings::KasirRoleId);
    settings.jobsFlowId = QString::fromUtf8(BuildSettings::JobsFlowId);
    settings.staffListFlowId = QString::fromUtf8(BuildSettings::StaffListFlowId);
    settings.staffInviteFlowId = QString::fromUtf8(BuildSettings::StaffInviteFlowId);
    settings.deviceRegisterFlowId = QString::fromUtf8(BuildSettings::DeviceRegisterFlowId);
    settings.deviceUnregisterFlowId = QString::fromUtf8(BuildSettings::DeviceUnregisterFlowId);
    settings.releaseFlowId = QString::fromUtf8(BuildSettings::ReleaseFlowId);
    return settings;
}

/*
 * Turns the push permission status into the text that the push service logs to analytics. A value
 * outside the enum reads as not determined, never as a grant.
 */
#include "application/core/notifications/push_messaging_client.h"

QString pushAuthorizationStatusName(PushAuthorizationStatus status)
{
    switch (status) {
    case PushAuthorizationStatus::Authorized:
        return QStringLiteral("authorized");
    case PushAuthorizationStatus::Denied:
        return QStringLiteral("denied");
    case PushAuthorizationStatus::NotDetermined:
        return QStringLiteral("notDetermined");
    case PushAuthorizationStatus::Provisional:
        return QStringLiteral("provisional");
    }
    return QStringLiteral("notDetermined");
}

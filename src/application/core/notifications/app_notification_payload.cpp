/*
 * Maps each notification target to the route of its page.
 */
#include "application/core/notifications/app_notification_payload.h"

QString routeOf(AppNotificationTarget target)
{
    switch (target) {
    case AppNotificationTarget::Home:
        return QStringLiteral("/homePage");
    case AppNotificationTarget::SelfOrderInbox:
        return QStringLiteral("/selfOrderInboxPage");
    case AppNotificationTarget::Transactions:
        return QStringLiteral("/transactionsPage");
    case AppNotificationTarget::Account:
        return QStringLiteral("/accountPage");
    case AppNotificationTarget::Jobs:
        return QStringLiteral("/jobsPage");
    case AppNotificationTarget::SyncStatus:
        return QStringLiteral("/syncStatusPage");
    case AppNotificationTarget::Stock:
        return QStringLiteral("/stockPage");
    }
    // Reached only by a value outside the enum, such as one cast from an integer. The switch has
    // no default, so compilers can warn when a new target lacks a route.
    return QStringLiteral("/homePage");
}

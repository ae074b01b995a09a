#pragma once

#include <QString>

#include <optional>

// The page an opened notification asks for, in this order.
enum class AppNotificationTarget {
    Home,
    SelfOrderInbox,
    Transactions,
    Account,
    Jobs,
    SyncStatus,
    Stock
};

// What an opened notification asks for: a page, and the tenant the message is meant for.
struct AppNotificationPayload
{
    AppNotificationTarget target = AppNotificationTarget::Home;
    std::optional<QString> subscription;

    bool operator==(const AppNotificationPayload &) const = default;
};

// "/homePage", "/selfOrderInboxPage", ...
[[nodiscard]] QString routeOf(AppNotificationTarget target);

#pragma once

#include "application/core/app_mode/app_mode.h"
#include "application/core/providers/provider_container.h"

#include <functional>
#include <memory>
#include <optional>

class Preferences;
class SessionEpoch;

// Reads the tenant record of a tenant id from the cloud (blocking, may throw).
using SubscriptionFetcher = std::function<std::optional<SubscriptionInfo>(const QString &tenantId)>;

// The tenant record in effect: the stored copy at once, replaced by the server's answer when one
// arrives (which is then stored for offline starts). An answer that arrives once a sign-in or
// sign-out has begun (the session epoch moved on) is dropped: it belongs to the ended session.
class SubscriptionRecordNotifier final : public ValueNotifier<std::optional<SubscriptionInfo>>
{
public:
    SubscriptionRecordNotifier(std::shared_ptr<Preferences> prefs, std::optional<QString> tenantId,
                               SubscriptionFetcher fetcher,
                               std::shared_ptr<const SessionEpoch> epoch = nullptr);
    // Drops an answer still under way: it belongs to a session that has ended.
    void cancel() { m_cancelled = true; }
    // True while the server's answer is still awaited. Its end is announced even when it brings
    // nothing new, so a view waiting on it can stop waiting.
    [[nodiscard]] bool isFetching() const { return m_fetching; }

private:
    bool m_cancelled = false;
    bool m_fetching = false;
};

// The signed-in user's chosen branch, kept per user in the preferences.
class ActiveBranchNotifier final : public ValueNotifier<std::optional<QString>>
{
public:
    ActiveBranchNotifier(std::shared_ptr<Preferences> prefs, std::optional<QString> userId);
    // Stores (or, for none or "", removes) the choice of the signed-in user; throws when the
    // preferences cannot be written, leaving the value as it was.
    void setBranch(const std::optional<QString> &branch);

private:
    std::shared_ptr<Preferences> m_prefs;
    std::optional<QString> m_userId;
};

extern const Provider<RoleIds> roleIdsProvider;
extern const Provider<SubscriptionFetcher> subscriptionFetcherProvider;
extern const Provider<StaffRole> currentStaffRoleProvider;
extern const Provider<StaffRole> effectiveRoleProvider;
extern const NotifierProvider<SubscriptionRecordNotifier> subscriptionRecordProvider;
extern const Provider<AppMode> appModeProvider;
extern const Provider<bool> cloudDirectProvider;
extern const NotifierProvider<ActiveBranchNotifier> activeBranchProvider;
extern const Provider<std::optional<QString>> operationalBranchProvider;
extern const Provider<std::optional<QString>> stockBranchProvider;

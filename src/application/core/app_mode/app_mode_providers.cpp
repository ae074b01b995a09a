/*
 * Applies the role, mode and branch rules to the live session and exposes the results as
 * providers. The subscription record starts as the copy in the preferences and, for a user with a
 * tenant, is refreshed by a fetch off this thread. Its answer feeds the mode, and the mode feeds
 * the cloud flag and the branch providers. The branch choice is kept under a key per user, and
 * both notifiers are built anew when the signed-in user they watch changes.
 */
#include "application/core/app_mode/app_mode_providers.h"

#include "foundation/utils/json.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/preferences.h"
#include "data/remote/token_store.h"
#include "foundation/utils/app_constants.h"
#include "foundation/utils/run_async.h"
#include "foundation/utils/session_epoch.h"
#include "data/remote/directus_account_api.h"

#include <QFuture>

namespace {

// A user without a subscription gets "" as tenant, which appModeFor treats as having none.
std::optional<SessionUserFacts> factsOf(const std::optional<DirectusUser> &user)
{
    if (!user)
        return std::nullopt;
    return SessionUserFacts{user->id, user->subscription.value_or(QString()), user->role};
}

// Whatever cannot be used counts as no record: a missing or empty entry, text that does not parse,
// JSON such as "[]" that is not an object, or fields that fromJson rejects by throwing. A damaged
// copy therefore does not stop the notifier from being built.
std::optional<SubscriptionInfo> storedRecord(const Preferences &prefs)
{
    const std::optional<QString> text = prefs.getString(StorageKey::CachedSubscription);
    if (!text || text->isEmpty())
        return std::nullopt;
    try {
        const Json json = Json::parse(text->toStdString());
        if (!json.is_object())
            return std::nullopt;
        return SubscriptionInfo::fromJson(json);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

SubscriptionRecordNotifier::SubscriptionRecordNotifier(std::shared_ptr<Preferences> prefs,
                                                       std::optional<QString> tenantId,
                                                       SubscriptionFetcher fetcher,
                                                       std::shared_ptr<const SessionEpoch> epoch)
    : ValueNotifier<std::optional<SubscriptionInfo>>(storedRecord(*prefs))
{
    // Without a tenant or a fetcher the notifier only serves the stored record, and isFetching
    // stays false.
    if (!tenantId || tenantId->isEmpty() || !fetcher)
        return;
    // The work captures copies of the fetcher and the tenant and not this, so it may finish after
    // the notifier is gone.
    auto fetched = runAsync([fetcher, tenant = *tenantId]() -> std::optional<SubscriptionInfo> {
        try {
            return fetcher(tenant);
        } catch (const std::exception &) {
            return std::nullopt; // offline or refused: the stored record stays in effect
        }
    });
    // Sign-in and sign-out begin on this thread, so nothing moves the epoch between the check
    // and the write below.
    const quint64 started = epoch ? epoch->current() : 0;
    // Set before the continuation is attached, because the continuation clears it; in the other
    // order a fast answer could leave it stuck at true.
    m_fetching = true;
    // The class keeps no preferences member, so the continuation itself holds prefs and epoch
    // until the answer has been handled.
    thenOn(this, fetched,
           [this, prefs, epoch, started](QFuture<std::optional<SubscriptionInfo>> done) {
               std::optional<SubscriptionInfo> record;
               try {
                   record = done.result();
               } catch (const std::exception &) {
                   // No answer at all: the stored record stays in effect, as for a failed fetch.
               }
               // Cleared before anything is announced, so a listener that asks isFetching during
               // the signal already sees false.
               m_fetching = false;
               // This check has to come before setString: an answer begun at epoch 4 and arriving
               // after the epoch has moved would otherwise be stored and seed the next notifier
               // with the ended session's record.
               if (m_cancelled || (epoch && !epoch->isCurrent(started)))
                   return;
               if (!record) {
                   Q_EMIT changed();
                   return;
               }
               prefs->setString(StorageKey::CachedSubscription,
                                QString::fromStdString(record->toJson().dump()));
               // An equal record is announced by hand, since listeners must learn that the fetch
               // has ended even when the value is the same.
               if (record == state())
                   Q_EMIT changed();
               else
                   set(record);
           });
}

ActiveBranchNotifier::ActiveBranchNotifier(std::shared_ptr<Preferences> prefs,
                                           std::optional<QString> userId)
    : m_prefs(std::move(prefs))
    , m_userId(std::move(userId))
{
    if (!m_userId || m_userId->isEmpty())
        return;
    // The members are used here because both parameters have already been moved from.
    const std::optional<QString> stored = m_prefs->getString(activeBranchStorageKey(*m_userId));
    if (stored && !stored->isEmpty())
        set(stored);
}

void ActiveBranchNotifier::setBranch(const std::optional<QString> &branch)
{
    // Without a user there is no key to store under, so a branch passed in is dropped and the
    // value becomes none.
    if (!m_userId || m_userId->isEmpty()) {
        set(std::nullopt);
        return;
    }
    const QString key = activeBranchStorageKey(*m_userId);
    if (branch && !branch->isEmpty()) {
        m_prefs->setString(key, *branch);
        set(branch);
    } else {
        // Both none and "" remove the entry, so the next notifier for this user starts without a
        // branch.
        m_prefs->remove(key);
        set(std::nullopt);
    }
}

const Provider<RoleIds> roleIdsProvider(QStringLiteral("roleIdsProvider"), [](ProviderRef &ref) {
    const CloudSettings settings = ref.watch(cloudSettingsProvider);
    // The ids are filled in by position, so their order must follow the fields of RoleIds; a swap
    // would still compile and give users the wrong role.
    return RoleIds{settings.ownerRoleId, settings.adminRoleId, settings.kasirRoleId};
});

const Provider<SubscriptionFetcher> subscriptionFetcherProvider(
    QStringLiteral("subscriptionFetcherProvider"), [](ProviderRef &ref) -> SubscriptionFetcher {
        const std::shared_ptr<DirectusAccountApi> api = ref.watch(directusAccountApiProvider);
        // The function owns a share of the API, so a fetch running on another thread keeps it
        // alive even if this provider is rebuilt meanwhile.
        return [api](const QString &tenant) { return api->subscriptionInfo(tenant); };
    });

const Provider<StaffRole>
    currentStaffRoleProvider(QStringLiteral("currentStaffRoleProvider"), [](ProviderRef &ref) {
        return roleForUser(factsOf(ref.watch(signedInUserProvider)), ref.watch(roleIdsProvider));
    });

// Passes the current role through unchanged. The mode and cloud flag watch
// currentStaffRoleProvider directly, so overriding this provider does not alter them.
const Provider<StaffRole> effectiveRoleProvider(QStringLiteral("effectiveRoleProvider"),
                                                [](ProviderRef &ref) {
                                                    return ref.watch(currentStaffRoleProvider);
                                                });

const NotifierProvider<SubscriptionRecordNotifier>
    subscriptionRecordProvider(QStringLiteral("subscriptionRecordProvider"), [](ProviderRef &ref) {
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        const std::optional<QString> tenant = user ? user->subscription : std::nullopt;
        // Decided first so that, without a tenant, neither the token store nor the fetcher is
        // asked for and the cloud client is not built on their account.
        const bool fetching = tenant && !tenant->isEmpty();
        std::shared_ptr<const SessionEpoch> epoch;
        if (fetching) {
            const std::shared_ptr<TokenStore> tokens = ref.read(tokenStoreProvider);
            // The aliasing constructor yields a pointer to the epoch inside the token store that
            // shares ownership of the whole store, so the epoch stays valid while a fetch is
            // pending.
            epoch = std::shared_ptr<const SessionEpoch>(tokens, &tokens->epoch());
        }
        auto record = std::make_shared<SubscriptionRecordNotifier>(
            ref.watch(sharedPrefsProvider), tenant,
            fetching ? ref.read(subscriptionFetcherProvider) : SubscriptionFetcher(), epoch);
        // The callback holds a weak pointer so that it does not keep the record alive itself.
        // Cancelling matters when something else still holds the record after disposal, since its
        // pending answer would otherwise be stored.
        ref.onDispose([weak = std::weak_ptr<SubscriptionRecordNotifier>(record)] {
            if (const auto alive = weak.lock())
                alive->cancel();
        });
        return record;
    });

const Provider<AppMode> appModeProvider(QStringLiteral("appModeProvider"), [](ProviderRef &ref) {
    return appModeFor(ref.watch(subscriptionRecordProvider)->state(),
                      factsOf(ref.watch(signedInUserProvider)),
                      ref.watch(currentStaffRoleProvider));
});

const Provider<bool>
    cloudDirectProvider(QStringLiteral("cloudDirectProvider"), [](ProviderRef &ref) {
        return cloudDirectFor(ref.watch(appModeProvider),
                              ref.watch(subscriptionRecordProvider)->state(),
                              ref.watch(currentStaffRoleProvider));
    });

const NotifierProvider<ActiveBranchNotifier>
    activeBranchProvider(QStringLiteral("activeBranchProvider"), [](ProviderRef &ref) {
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        // A changed user record also builds a new notifier; the choice survives because the
        // constructor reads it back from the preferences.
        return std::make_shared<ActiveBranchNotifier>(
            ref.watch(sharedPrefsProvider), user ? std::optional<QString>(user->id) : std::nullopt);
    });

const Provider<std::optional<QString>>
    operationalBranchProvider(QStringLiteral("operationalBranchProvider"), [](ProviderRef &ref) {
        // In Lite a stored choice gives none here but stays in the preferences, so it takes effect
        // again once the mode is Pro.
        return operationalBranchFor(ref.watch(appModeProvider),
                                    ref.watch(activeBranchProvider)->state());
    });

const Provider<std::optional<QString>>
    stockBranchProvider(QStringLiteral("stockBranchProvider"), [](ProviderRef &ref) {
        return stockBranchFor(ref.watch(appModeProvider), ref.watch(operationalBranchProvider));
    });

#include "application/self_order/self_order_realtime_provider.h"

#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/utils/run_async.h"
#include "data/remote/directus_client.h"
#include "data/remote/directus_realtime.h"
#include "application/settings/feature_flags.h"

const Provider<std::shared_ptr<DirectusRealtime>> selfOrderRealtimeProvider(
    QStringLiteral("selfOrderRealtimeProvider"),
    [](ProviderRef &ref) -> std::shared_ptr<DirectusRealtime> {
        // All four are watched every time, so any of them changing closes or opens the socket.
        // Offline there is none, and the link back opens one at once rather than at the next
        // retry of one that waited out the outage.
        const AppMode mode = ref.watch(appModeProvider);
        const bool enabled = ref.watch(featureEnabledProvider(QString(FeatureKeys::SelfOrder)));
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        const bool online = ref.watch(isOnlineProvider);
        const QString tenant = user ? user->subscription.value_or(QString()) : QString();
        if (mode != AppMode::Pro || !enabled || tenant.isEmpty() || !online)
            return nullptr;

        // The token is read, and renewed when it has lapsed (as after an outage) or was refused,
        // off the GUI thread, afresh at every attempt: a reconnect signs in with a live token.
        const std::shared_ptr<DirectusClient> http = ref.read(directusClientProvider);
        auto client = std::make_shared<DirectusRealtime>(
            ref.read(cloudSettingsProvider).baseUrl, tenant,
            QStringList{QString(Collection::Orders)}, [http](const QString &refused) {
                return runAsync([http, refused] { return http->freshAccessToken(refused); });
            });
        const QPointer<ProviderContainer> container = &ref.container();
        client->connect([container](const std::optional<QString> &uid) {
            if (uid == QString(Collection::Orders))
                collectionsChanged(container, {QString(Collection::Orders)});
        });
        ref.onDispose([client] { client->dispose(); });
        return client;
    },
    /*autoDispose=*/true);

const Provider<bool> selfOrderLiveUpdatesProvider(
    QStringLiteral("selfOrderLiveUpdatesProvider"),
    [](ProviderRef &ref) { return ref.watch(selfOrderRealtimeProvider) != nullptr; },
    /*autoDispose=*/true);

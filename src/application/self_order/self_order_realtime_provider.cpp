#include "application/self_order/self_order_realtime_provider.h"

#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/utils/run_async.h"
#include "data/remote/directus_realtime.h"
#include "data/remote/token_store.h"
#include "application/settings/feature_flags.h"

const Provider<std::shared_ptr<DirectusRealtime>> selfOrderRealtimeProvider(
    QStringLiteral("selfOrderRealtimeProvider"),
    [](ProviderRef &ref) -> std::shared_ptr<DirectusRealtime> {
        // All three are watched every time, so any of them changing closes or opens the socket.
        const AppMode mode = ref.watch(appModeProvider);
        const bool enabled = ref.watch(featureEnabledProvider(QString(FeatureKeys::SelfOrder)));
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        const QString tenant = user ? user->subscription.value_or(QString()) : QString();
        if (mode != AppMode::Pro || !enabled || tenant.isEmpty())
            return nullptr;

        // The secure store may block: read it off the GUI thread, afresh at every attempt.
        const std::shared_ptr<TokenStore> tokens = ref.read(tokenStoreProvider);
        auto client = std::make_shared<DirectusRealtime>(
            ref.read(cloudSettingsProvider).baseUrl, tenant,
            QStringList{QString(Collection::Orders)},
            [tokens] { return runAsync([tokens] { return tokens->accessToken(); }); });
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

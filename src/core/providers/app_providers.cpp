/*
 * Builds the application's service objects as lazy providers: device storage and the token store
 * on one side, cloud settings, HTTP transport, client and account APIs on the other. Each builder
 * takes what it needs with ref.watch, so replacing a lower service, such as the settings, rebuilds
 * what stands on it. Objects that hold plain references to others are wrapped with keepingAlive,
 * which ties those others to their lifetime. The preferences have no default and must be
 * overridden before the session cache can be built.
 */
#include "core/providers/app_providers.h"

#include "core/analytics/analytics_service.h"
#include "core/providers/keep_alive.h"
#include "core/storage/keychain_secure_storage.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"
#include "data/remote/curl_transport.h"
#include "data/remote/directus_account_api.h"
#include "data/remote/directus_auth_api.h"
#include "data/remote/directus_client.h"
#include "data/remote/session_cache.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"

#include <mutex>

namespace {

// Finds the device store at its first use, which happens on a worker: looking for the Secret
// Service may take seconds and must not hold up the GUI thread.
class DeferredSecureStorage final : public SecureStorage
{
public:
    std::optional<QString> read(const QString &key) override { return store().read(key); }
    void write(const QString &key, const QString &value) override { store().write(key, value); }
    void remove(const QString &key) override { store().remove(key); }
    void removeAll() override { store().removeAll(); }

private:
    // Opens the store once, even when several workers arrive together: the first runs the lambda
    // and the others block until m_store is set. If opening throws, the exception reaches the
    // caller and the flag stays unset, so the next call tries again. Every operation above goes
    // through here, so whichever comes first pays for the opening.
    SecureStorage &store()
    {
        std::call_once(m_once,
                       [this] { m_store = openDeviceSecureStorage(QStringLiteral("Brindo")); });
        return *m_store;
    }

    std::once_flag m_once;
    std::unique_ptr<SecureStorage> m_store;
};

} // namespace

// Typed as the interface, so an override can supply another service without touching its readers.
const Provider<std::shared_ptr<AnalyticsService>>
    analyticsProvider(QStringLiteral("analyticsProvider"),
                      [](ProviderRef &) -> std::shared_ptr<AnalyticsService> {
                          return std::make_shared<DebugAnalyticsService>();
                      });

// Building this provider is cheap and opens nothing, so it may be read on the GUI thread; the
// first read, write or remove does the slow part.
const Provider<std::shared_ptr<SecureStorage>>
    secureStorageProvider(QStringLiteral("secureStorageProvider"),
                          [](ProviderRef &) -> std::shared_ptr<SecureStorage> {
                              return std::make_shared<DeferredSecureStorage>();
                          });

// The queue has a provider of its own because it depends on nothing: a token store rebuilt over a
// new storage still gets the same queue.
const Provider<std::shared_ptr<WriteQueue>>
    tokenWriteQueueProvider(QStringLiteral("tokenWriteQueueProvider"),
                            [](ProviderRef &) { return std::make_shared<WriteQueue>(); });

const Provider<std::shared_ptr<TokenStore>>
    tokenStoreProvider(QStringLiteral("tokenStoreProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<SecureStorage> storage = ref.watch(secureStorageProvider);
        const std::shared_ptr<WriteQueue> queue = ref.watch(tokenWriteQueueProvider);
        // The store keeps what it refers to alive.
        return keepingAlive(std::make_unique<TokenStore>(*storage, *queue), storage, queue);
    });

// Throws when read without an override, which also fails the providers that watch it. Readers that
// can do without preferences have to catch the exception.
const Provider<std::shared_ptr<Preferences>>
    sharedPrefsProvider(QStringLiteral("sharedPrefsProvider"),
                        [](ProviderRef &) -> std::shared_ptr<Preferences> {
                            throw std::logic_error("sharedPrefsProvider harus di-override");
                        });

const Provider<std::shared_ptr<SessionCache>>
    sessionCacheProvider(QStringLiteral("sessionCacheProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<Preferences> prefs = ref.watch(sharedPrefsProvider);
        return keepingAlive(std::make_unique<SessionCache>(*prefs), prefs);
    });

const Provider<CloudSettings> cloudSettingsProvider(QStringLiteral("cloudSettingsProvider"),
                                                    [](ProviderRef &) {
                                                        return CloudSettings::fromBuild();
                                                    });

// The base URL is fixed when the transport is built. Changed settings therefore give a new
// transport, and through it a new client and new APIs.
const Provider<std::shared_ptr<HttpTransport>> httpTransportProvider(
    QStringLiteral("httpTransportProvider"),
    [](ProviderRef &ref) -> std::shared_ptr<HttpTransport> {
        return std::make_shared<CurlTransport>(ref.watch(cloudSettingsProvider).baseUrl);
    });

const Provider<std::shared_ptr<DirectusClient>>
    directusClientProvider(QStringLiteral("directusClientProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<HttpTransport> transport = ref.watch(httpTransportProvider);
        const std::shared_ptr<TokenStore> tokens = ref.watch(tokenStoreProvider);
        return keepingAlive(std::make_unique<DirectusClient>(*transport, *tokens), transport,
                            tokens);
    });

// This API and the account API below share one client, and so one transport and one token store.
const Provider<std::shared_ptr<DirectusAuthApi>>
    directusAuthApiProvider(QStringLiteral("directusAuthApiProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        return keepingAlive(std::make_unique<DirectusAuthApi>(*client), client);
    });

const Provider<std::shared_ptr<DirectusAccountApi>>
    directusAccountApiProvider(QStringLiteral("directusAccountApiProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        return keepingAlive(std::make_unique<DirectusAccountApi>(*client), client);
    });

/*
 * Wires the application's long-lived services together as providers, each building its object from
 * the others it asks the container for. The build settings give the transport its base URL, the
 * transport and the token store meet in one client, and the account and auth APIs both work
 * through that client. Services built from plain references to their dependencies are wrapped with
 * keepingAlive, so that those dependencies live as long as they do. The preferences must be
 * supplied by an override before a provider that watches them is read.
 */
#include "application/core/app/app_providers.h"

#include "foundation/analytics/analytics_service.h"
#include "application/core/providers/keep_alive.h"
#include "foundation/storage/device_secure_storage.h"
#include "foundation/storage/keychain_secure_storage.h"
#include "foundation/storage/preferences.h"
#include "foundation/storage/secure_storage.h"
#include "data/remote/curl_transport.h"
#include "data/remote/directus_account_api.h"
#include "data/remote/directus_auth_api.h"
#include "data/remote/directus_client.h"
#include "data/remote/session_cache.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"

// These providers are namespace-scope objects that name one another inside their lambdas, some
// before the definition further down. That works because a lambda runs only when its provider is
// read, so none of them should be read during static initialisation.
const Provider<std::shared_ptr<AnalyticsService>>
    analyticsProvider(QStringLiteral("analyticsProvider"),
                      [](ProviderRef &) -> std::shared_ptr<AnalyticsService> {
                          return std::make_shared<DebugAnalyticsService>();
                      });

const Provider<std::shared_ptr<SecureStorage>>
    secureStorageProvider(QStringLiteral("secureStorageProvider"),
                          [](ProviderRef &ref) -> std::shared_ptr<SecureStorage> {
                              std::shared_ptr<Preferences> prefs;
                              try {
                                  // This is read, not watched, so the storage does not follow a
                                  // later change of the preferences. The provider throws until it
                                  // is overridden; the catch then leaves prefs null and the
                                  // storage is built with that.
                                  prefs = ref.read(sharedPrefsProvider);
                              } catch (const std::exception &) {
                                  // No preferences yet: nothing to mark a stale keychain in.
                              }
                              // The keychain is handed over as a function that opens it, not as an
                              // open object, so DeviceSecureStorage decides when the call is made.
                              return std::make_shared<DeviceSecureStorage>(
                                  []() -> std::unique_ptr<SecureStorage> {
                                      return KeychainSecureStorage::open(QStringLiteral("Brindo"),
                                                                         std::chrono::seconds(3));
                                  },
                                  std::move(prefs));
                          });

// The queue depends on nothing, so a token store rebuilt over new storage gets the same queue as
// the store it replaces.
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

const Provider<std::shared_ptr<Preferences>>
    sharedPrefsProvider(QStringLiteral("sharedPrefsProvider"),
                        [](ProviderRef &) -> std::shared_ptr<Preferences> {
                            // A logic_error is a std::exception, so it falls within the catch in
                            // secureStorageProvider. sessionCacheProvider has no such catch and
                            // cannot be built without the override.
                            throw std::logic_error("sharedPrefsProvider harus di-override");
                        });

const Provider<std::shared_ptr<SessionCache>>
    sessionCacheProvider(QStringLiteral("sessionCacheProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<Preferences> prefs = ref.watch(sharedPrefsProvider);
        // The cache is given a plain reference, so the shared pointer goes along with it;
        // otherwise replacing the preferences could free them under a cache still in use.
        return keepingAlive(std::make_unique<SessionCache>(*prefs), prefs);
    });

const Provider<CloudSettings> cloudSettingsProvider(QStringLiteral("cloudSettingsProvider"),
                                                    [](ProviderRef &) {
                                                        return CloudSettings::fromBuild();
                                                    });

const Provider<std::shared_ptr<HttpTransport>> httpTransportProvider(
    QStringLiteral("httpTransportProvider"),
    [](ProviderRef &ref) -> std::shared_ptr<HttpTransport> {
        // Watching the settings makes a changed base URL produce a new transport, and through it a
        // new client and new APIs.
        return std::make_shared<CurlTransport>(ref.watch(cloudSettingsProvider).baseUrl);
    });

const Provider<std::shared_ptr<DirectusClient>>
    directusClientProvider(QStringLiteral("directusClientProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<HttpTransport> transport = ref.watch(httpTransportProvider);
        const std::shared_ptr<TokenStore> tokens = ref.watch(tokenStoreProvider);
        // The client is built from references to both objects, so both must be listed here; a
        // dependency added to the constructor by reference has to be added to this list too.
        return keepingAlive(std::make_unique<DirectusClient>(*transport, *tokens), transport,
                            tokens);
    });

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

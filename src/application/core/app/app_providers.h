/*
 * Declares the providers through which other code obtains the shared services. The service types
 * are only forward declared, so a file that calls into one must include that service's own header
 * as well.
 */
#pragma once

#include "application/core/providers/provider_container.h"
#include "data/remote/cloud_settings.h"

#include <memory>

class AnalyticsService;
class DirectusAccountApi;
class DirectusAuthApi;
class DirectusClient;
class HttpTransport;
class Preferences;
class SecureStorage;
class SessionCache;
class TokenStore;
class WriteQueue;

// The long-lived services of the application, one per container.
extern const Provider<std::shared_ptr<AnalyticsService>> analyticsProvider;
extern const Provider<std::shared_ptr<SecureStorage>> secureStorageProvider;
extern const Provider<std::shared_ptr<WriteQueue>> tokenWriteQueueProvider;
extern const Provider<std::shared_ptr<TokenStore>> tokenStoreProvider;
// Supplied by the bootstrap with the loaded preferences; reading it otherwise fails.
extern const Provider<std::shared_ptr<Preferences>> sharedPrefsProvider;
extern const Provider<std::shared_ptr<SessionCache>> sessionCacheProvider;
// Unlike its neighbours this provider hands out the settings by value, which is why their header
// is included above instead of a forward declaration.
extern const Provider<CloudSettings> cloudSettingsProvider;
extern const Provider<std::shared_ptr<HttpTransport>> httpTransportProvider;
extern const Provider<std::shared_ptr<DirectusClient>> directusClientProvider;
extern const Provider<std::shared_ptr<DirectusAuthApi>> directusAuthApiProvider;
extern const Provider<std::shared_ptr<DirectusAccountApi>> directusAccountApiProvider;

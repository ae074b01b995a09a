#pragma once

#include "application/core/session/auth_controller.h"
#include "application/core/session/demo_mode_controller.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/storage/memory_secure_storage.h"
#include "data/remote/session_cache.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "data/remote/auth_repository.h"
#include "data/remote/directus_auth_api.h"
#include "data/remote/directus_client.h"

#include <QThreadPool>

#include <memory>
#include <utility>

// The session stores and clients of one device over its transport (a scripted fake or the real
// server): what a sign-in controller is built from. They outlive the controllers started over
// them, as the stores outlive a restart of the application.
template<typename Transport>
struct AuthStores
{
    template<typename... Args>
    explicit AuthStores(Args &&...transportArgs)
        : transport(std::forward<Args>(transportArgs)...)
    {}

    // A controller over these stores, as the application builds one at start.
    [[nodiscard]] std::shared_ptr<AuthController>
    startController(AuthControllerHooks hooks = {},
                    QThreadPool *pool = QThreadPool::globalInstance()) const
    {
        return std::make_shared<AuthController>(repository, demo, std::move(hooks), pool);
    }

    Transport transport;
    MemorySecureStorage storage;
    WriteQueue queue;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>(storage, queue);
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<SessionCache> cache = std::make_shared<SessionCache>(*prefs);
    DirectusClient client{transport, *tokens};
    std::shared_ptr<DirectusAuthApi> api = std::make_shared<DirectusAuthApi>(client);
    std::shared_ptr<AuthRepository> repository =
        std::make_shared<AuthRepository>(api, tokens, cache);
    std::shared_ptr<DemoModeController> demo = std::make_shared<DemoModeController>(prefs);
};

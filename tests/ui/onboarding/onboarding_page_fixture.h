/*
 * Wires the real session classes, from token store and API client up to the auth controller, over
 * fake storage, transport, preferences and analytics, and puts them into a provider container from
 * which a page under test is built. A login started by the page runs through the controller and
 * repository to the transport handler, which accepts or refuses it by credentialsAccepted. Tests
 * call settle() to let pool tasks and queued events finish, then read the location, snackbar or
 * recorders.
 */
#pragma once

#include "ui/core/navigation/router/app_router.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/auth_controller.h"
#include "application/core/session/demo_mode_controller.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_secure_storage.h"
#include "data/remote/session_cache.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "data/remote/auth_repository.h"
#include "data/remote/directus_auth_api.h"
#include "data/remote/directus_client.h"
#include "support/fake_http_transport.h"
#include "support/fake_preferences.h"
#include "support/recording_analytics.h"

#include <QApplication>
#include <QThreadPool>

#include <atomic>
#include <memory>

// A first-run device over a scripted server: no session, the preferences and analytics
// recorded, and a router that follows the page's own navigation (it redirects only a signed-out
// user away from the shell).
struct OnboardingPageFixture
{
    OnboardingPageFixture()
    {
        // Every path other than the login is answered with the user demo-1, so whatever is read
        // after an accepted login succeeds.
        transport.setHandler([this](const HttpRequest &request) -> HttpResponse {
            if (request.path == QStringLiteral("/auth/login")) {
                if (!credentialsAccepted)
                    return jsonResponse(401, Json{{"errors", Json::array()}});
                return jsonResponse(200, Json{{"data",
                                               {{"access_token", "access"},
                                                {"refresh_token", "refresh"},
                                                {"expires", 900000}}}});
            }
            DirectusUser user;
            user.id = QStringLiteral("demo-1");
            return jsonResponse(200, Json{{"data", user.toJson()}});
        });
        // Deriving the address from the package lets a test see in the login request which package
        // was chosen.
        hooks.demoAccount = [](DemoPackage package) {
            return std::make_pair(demoPackageName(package) + QStringLiteral("@demo.id"),
                                  QStringLiteral("demo-pass"));
        };
        // The future is ready at once, so a demo start completes without any seeding.
        hooks.resetAndSeedDemo = [](const DirectusUser &) { return QtFuture::makeReadyFuture(); };
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        container.overrideWithValue<std::shared_ptr<AnalyticsService>>(analyticsProvider,
                                                                       analytics);
        // The lambda captures this and uses the repository, demo controller, hooks and pool, which
        // must all outlive the container.
        container.overrideWith<std::shared_ptr<AuthSessionNotifier>>(
            authControllerProvider, [this](ProviderRef &) {
                auto controller = std::make_shared<AuthController>(repository, demo, hooks, &pool);
                controller->set(AuthSessionState{{}, true});
                return controller;
            });
        container.overrideWith<std::shared_ptr<AppRouter>>(routerProvider, [this](ProviderRef &) {
            return std::make_shared<AppRouter>([this] {
                // A new snapshot is built each time the router asks, so signedIn follows the
                // login. The other two fields stay true, which leaves the session as the one thing
                // that can change a redirect.
                RedirectSnapshot snapshot;
                snapshot.restored = true;
                snapshot.hasLanguage = true;
                snapshot.signedIn =
                    container.read(authControllerProvider)->state().user.has_value();
                return snapshot;
            });
        });
    }

    // A destructor body runs before the members are destroyed, so tasks still in the pool finish
    // while the repository and transport exist.
    ~OnboardingPageFixture() { pool.waitForDone(); }

    void settle()
    {
        // A finished task may post events, and handling those may start another task, so the two
        // steps alternate. Four rounds is a fixed limit; longer chains need a wait on a condition.
        for (int round = 0; round < 4; ++round) {
            pool.waitForDone();
            QApplication::processEvents();
        }
    }

    [[nodiscard]] QString location() { return container.read(routerProvider)->location(); }

    [[nodiscard]] QString snackbarText(const QWidget *page) const
    {
        // With no snackbar on the page the result is an empty string, so a text comparison fails
        // plainly instead of dereferencing null.
        const BdSnackbar *bar = BdSnackbar::shownOn(page);
        return bar ? bar->message() : QString();
    }

    // Members are built in this order and destroyed in reverse. Storage and queue must precede
    // tokens, transport and tokens must precede client, and the container stays last so that it
    // goes first, while everything its overrides use is still there.
    QThreadPool pool;
    MemorySecureStorage storage;
    WriteQueue queue;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>(storage, queue);
    std::shared_ptr<CountingPreferences> prefs = std::make_shared<CountingPreferences>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<SessionCache> cache = std::make_shared<SessionCache>(*prefs);
    FakeHttpTransport transport;
    DirectusClient client{transport, *tokens};
    std::shared_ptr<DirectusAuthApi> api = std::make_shared<DirectusAuthApi>(client);
    std::shared_ptr<AuthRepository> repository =
        std::make_shared<AuthRepository>(api, tokens, cache);
    std::shared_ptr<DemoModeController> demo = std::make_shared<DemoModeController>(prefs);
    AuthControllerHooks hooks;
    // Atomic because the handler can read it on a pool thread while the test writes it on the main
    // thread.
    std::atomic<bool> credentialsAccepted = true;
    ProviderContainer container;
};

/*
 * Wires the session into the provider container. It builds the repository, demo mode and the
 * AuthController, whose hooks reach the database, push, reset and demo services through the
 * container. Small providers then expose single fields of the session state to the rest of the
 * application. Account changes travel the other way: the controller's hook invalidates
 * accountScopeProvider, and whatever watches that is rebuilt. sessionRevalidatorProvider listens
 * for connectivity and sends an offline session back to the controller for a check.
 */
#include "application/core/session/session_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/auth_controller.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/session/demo_mode_controller.h"
#include "application/core/database/local_reset_providers.h"
#include "foundation/analytics/analytics_service.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "data/local/demo_service.h"
#include "data/local/app_database.h"
#include "data/sync/local_reset_service.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/remote/auth_repository.h"
#include "application/core/notifications/push_notification_providers.h"
#include "application/core/notifications/push_notification_service.h"

const Provider<std::shared_ptr<AuthRepository>>
    authRepositoryProvider(QStringLiteral("authRepositoryProvider"), [](ProviderRef &ref) {
        return std::make_shared<AuthRepository>(ref.watch(directusAuthApiProvider),
                                                ref.watch(tokenStoreProvider),
                                                ref.watch(sessionCacheProvider));
    });

const NotifierProvider<DemoModeController>
    demoPackageProvider(QStringLiteral("demoPackageProvider"), [](ProviderRef &ref) {
        return std::make_shared<DemoModeController>(ref.watch(sharedPrefsProvider));
    });

const Provider<bool> demoModeProvider(QStringLiteral("demoModeProvider"), [](ProviderRef &ref) {
    return ref.watch(demoPackageProvider)->state().has_value();
});

// AccountScope is empty; its identity is the message. Each build allocates a new object, so
// watchers get a different pointer after an invalidation.
const Provider<std::shared_ptr<const AccountScope>>
    accountScopeProvider(QStringLiteral("accountScopeProvider"),
                         [](ProviderRef &) { return std::make_shared<const AccountScope>(); });

namespace {

// The other subsystems, read when a step runs so that building the session opens nothing.
AuthControllerHooks hooksFor(ProviderContainer *container)
{
    // The hooks capture the bare container pointer, so the container must outlive every controller
    // that holds them.
    AuthControllerHooks hooks;
    hooks.refreshStartupData = [container] {
        return container->read(refreshStartupDataProvider)();
    };
    hooks.assertLoyaltySettled = [container] {
        // The container is read before the task is queued, and the task gets only the shared
        // pointer, which also keeps the database alive until the check ends. The other hooks that
        // use runAsync follow the same pattern.
        const std::shared_ptr<AppDatabase> db = container->read(appDatabaseProvider);
        return runAsync([db] { assertLoyaltySettled(*db); });
    };
    hooks.unregisterPush = [container] {
        return container->read(pushNotificationServiceProvider)->unregisterCurrentDevice();
    };
    hooks.wipeLocal = [container] {
        const std::shared_ptr<LocalResetService> reset = container->read(localResetServiceProvider);
        return runAsync([reset] { reset->wipeAll(); });
    };
    hooks.accountChanged = [container] { container->invalidate(accountScopeProvider); };
    hooks.demoAccount = [container](DemoPackage package) {
        const CloudSettings settings = container->read(cloudSettingsProvider);
        const bool pro = package == DemoPackage::Pro;
        const QString email = pro ? settings.demoProEmail : settings.demoLiteEmail;
        // An empty address means no demo account is configured for this package. Throwing here
        // stops the start before any login is sent or local data is replaced.
        if (email.isEmpty())
            throw AppException(QStringLiteral("Akun demo belum tersedia."));
        return std::make_pair(email, pro ? settings.demoProPassword : settings.demoLitePassword);
    };
    hooks.resetAndSeedDemo = [container](const DirectusUser &user) {
        const std::shared_ptr<DemoService> demo = container->read(demoServiceProvider);
        const SubscriptionFetcher fetch = container->read(subscriptionFetcherProvider);
        // A user without a subscription gives an empty tenant, which skips the lookup below and
        // leaves the name unset.
        const QString tenant = user.subscription.value_or(QString());
        return runAsync([demo, fetch, tenant] {
            // The shop takes the name of the tenant the demo account belongs to; without an
            // answer it keeps the sample name.
            std::optional<QString> name;
            try {
                if (fetch && !tenant.isEmpty()) {
                    if (const std::optional<SubscriptionInfo> record = fetch(tenant))
                        name = record->businessName;
                }
            } catch (const std::exception &) {
                // Offline or refused: the sample name stands.
            }
            // Stands outside the try block on purpose: a failed lookup is tolerated, but a failed
            // seed has to reach the caller and fail the demo start.
            demo->resetAndSeedDemo(name);
        });
    };
    hooks.clearDemoData = [container] {
        const std::shared_ptr<DemoService> demo = container->read(demoServiceProvider);
        return runAsync([demo] { demo->clearAllData(); });
    };
    hooks.logEvent = [container](const QString &name, const QVariantMap &parameters) {
        container->read(analyticsProvider)->log(name, parameters);
    };
    // Crash reports are switched off in this build.
    hooks.reportCrash = [](const std::exception_ptr &) {};
    return hooks;
}

} // namespace

const NotifierProvider<AuthSessionNotifier>
    authControllerProvider(QStringLiteral("authControllerProvider"), [](ProviderRef &ref) {
        // The demo controller is read, not watched. The AuthController itself enters and leaves
        // demo mode in the middle of its steps, and watching would let that change rebuild it
        // while they run.
        auto controller = std::make_shared<AuthController>(ref.watch(authRepositoryProvider),
                                                           ref.read(demoPackageProvider),
                                                           hooksFor(&ref.container()));
        // A rebuild starts the session again from the cache but keeps the offline flag and the
        // sign-in count, which belong to the device rather than to one controller.
        if (const auto before = ref.previous<std::shared_ptr<AuthSessionNotifier>>();
            before && *before)
            controller->carryOver((*before)->state());
        return std::shared_ptr<AuthSessionNotifier>(std::move(controller));
    });

std::shared_ptr<AuthController> authController(ProviderContainer &container)
{
    // The cast gives null for a notifier of another type, so callers have to test the result.
    return std::dynamic_pointer_cast<AuthController>(container.read(authControllerProvider));
}

const Provider<std::optional<DirectusUser>>
    signedInUserProvider(QStringLiteral("signedInUserProvider"), [](ProviderRef &ref) {
        return ref.watch(authControllerProvider)->state().user;
    });

const Provider<bool>
    bootstrappedProvider(QStringLiteral("bootstrappedProvider"), [](ProviderRef &ref) {
        return ref.watch(authControllerProvider)->state().restored;
    });

const Provider<bool>
    offlineSessionProvider(QStringLiteral("offlineSessionProvider"), [](ProviderRef &ref) {
        return ref.watch(authControllerProvider)->state().offline;
    });

const Provider<int> interactiveLoginSignalProvider(
    QStringLiteral("interactiveLoginSignalProvider"),
    [](ProviderRef &ref) { return ref.watch(authControllerProvider)->state().interactiveLogins; });

const Provider<std::shared_ptr<QObject>>
    sessionRevalidatorProvider(QStringLiteral("sessionRevalidatorProvider"), [](ProviderRef &ref) {
        ProviderContainer &container = ref.container();
        auto anchor = std::make_shared<QObject>();
        // Read through the container instead of watched, so a connectivity change does not rebuild
        // this provider and lose the remembered value. The shared pointer lets the listener update
        // that value between calls.
        auto online = std::make_shared<std::optional<bool>>(container.read(isOnlineProvider));
        const int listener = container.listen<bool>(
            isOnlineProvider, anchor.get(), [&container, online](const bool &now) {
                // True only on the step from offline to online: stored false and now true gives
                // true, while stored true and now true gives false. The stored value is updated
                // before the early return below, so the next call compares with the latest one.
                const bool cameBack = now && *online != true;
                *online = now;
                if (!cameBack || !container.read(offlineSessionProvider))
                    return;
                // With a bare notifier in place of the controller there is nothing to revalidate.
                if (const std::shared_ptr<AuthController> controller = authController(container))
                    (void)controller->revalidate();
            });
        // The listener refers to the container and the remembered value, so it is removed together
        // with the provider that registered it.
        ref.onDispose([&container, listener] { container.removeListener(listener); });
        return anchor;
    });

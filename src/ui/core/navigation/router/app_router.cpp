/*
 * Keeps the application's location as a stack of paths and announces its changes. A requested
 * location first runs through the redirect, which judges it against a fresh snapshot of session,
 * language, onboarding and module state; the result then replaces the stack or goes on top. The
 * provider at the end builds the router, ties provider changes to a deferred refresh and runs the
 * first redirect itself. The stack holds at least one entry throughout, which location() depends
 * on.
 */
#include "ui/core/navigation/router/app_router.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/session/session_providers.h"
#include "application/onboarding/onboarding_controller.h"
#include "application/settings/feature_flags.h"
#include "application/common/locale_controller.h"

#include <QTimer>

#include <stdexcept>

namespace {

// Redirects end by design ("/homePage" passes every test); this only stops a cycle.
constexpr int maxRedirects = 16;

} // namespace

AppRouter::AppRouter(SnapshotReader readSnapshot, QObject *parent)
    : QObject(parent)
    , m_readSnapshot(std::move(readSnapshot))
    , m_stack{QString::fromLatin1(AppRoutes::Splash)}
{}

// Takes a new snapshot for each hop and stops when the redirect gives nothing or the same
// location. After 16 hops it settles for the last target reached.
QString AppRouter::redirected(const QString &location) const
{
    QString target = location;
    for (int hop = 0; hop < maxRedirects; ++hop) {
        const std::optional<QString> next = redirectFor(m_readSnapshot(), target);
        if (!next || *next == target)
            return target;
        target = *next;
    }
    return target;
}

// Call it after m_stack is updated, since the signal carries the new top and slots may read the
// stack.
void AppRouter::publish(RouteChange change)
{
    Q_EMIT stackChanged(change);
    Q_EMIT locationChanged(location());
}

void AppRouter::go(const QString &location)
{
    const QString target = redirected(location);
    // Compares the whole stack, not just its top. With "/managePage" and "/stockPage" stacked,
    // going to "/stockPage" still collapses the stack to that one page and publishes Replace.
    if (m_stack == QStringList{target})
        return;
    m_stack = {target};
    publish(RouteChange::Replace);
}

namespace {

bool isShellLocation(const QString &location)
{
    const AppRoute *route = AppRoutes::find(location);
    // A path, not a route name; the page's arguments after "?" do not count.
    return route && route->inShell && route->path == location.section(QLatin1Char('?'), 0, 0);
}

} // namespace

void AppRouter::push(const QString &location)
{
    const QString target = redirected(location);
    // Tests the redirected target, not the requested one, so a push that the redirect sends to an
    // entry route replaces the stack. A location equal to the current one is not filtered out and
    // is stacked again.
    if (!isShellLocation(target) || !isShellLocation(this->location())) {
        go(target);
        return;
    }
    m_stack.append(target);
    publish(RouteChange::Push);
}

void AppRouter::pop()
{
    if (!canPop())
        return;
    m_stack.removeLast();
    publish(RouteChange::Pop);
}

void AppRouter::pushAboveFirst(const QString &location)
{
    // Pops one at a time, so listeners get a Pop for each page removed: three stacked pages give
    // two Pops before the new page opens.
    while (canPop())
        pop();
    push(location);
}

void AppRouter::goNamed(const QString &name)
{
    const AppRoute *route = AppRoutes::find(name);
    // find() also accepts paths, so the name is compared with the found route's own; a text that
    // matched in another way throws as well.
    if (!route || !route->hasName || AppRoutes::nameOf(route->path) != name)
        throw std::invalid_argument("no route named " + name.toStdString());
    go(route->path);
}

void AppRouter::refresh()
{
    // Cleared first, so a direct refresh also cancels the queued one: its timer still fires but
    // finds the flag down.
    m_refreshPending = false;
    // The pushed pages stay while the top one passes the redirect.
    if (redirected(location()) != location())
        go(location());
}

void AppRouter::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // The zero timer fires once control is back in the event loop, when a burst of provider
    // changes has settled. With `this` as context it is dropped if the router is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (m_refreshPending)
            refresh();
    });
}

RedirectSnapshot readRedirectSnapshot(ProviderContainer &container)
{
    RedirectSnapshot snapshot;
    snapshot.restored = container.read(bootstrappedProvider);
    snapshot.hasLanguage = container.read(localeControllerProvider)->state().has_value();
    snapshot.onboardingDue = container.read(shouldShowOnboardingProvider);
    snapshot.signedIn = container.read(signedInUserProvider).has_value();
    // Role and mode are read only for a signed-in user; otherwise the snapshot keeps its defaults
    // for both.
    if (snapshot.signedIn) {
        snapshot.role = container.read(effectiveRoleProvider);
        snapshot.mode = container.read(appModeProvider);
    }
    for (const AppRoute &route : AppRoutes::all()) {
        if (!route.featureKey.isEmpty() && container.read(featureEnabledProvider(route.featureKey)))
            snapshot.enabledFeatures.append(route.featureKey);
    }
    return snapshot;
}

const Provider<std::shared_ptr<RootNavigatorKey>>
    rootNavigatorKeyProvider(QStringLiteral("rootNavigatorKeyProvider"),
                             [](ProviderRef &) { return std::make_shared<RootNavigatorKey>(); });

const Provider<std::shared_ptr<AppRouter>>
    routerProvider(QStringLiteral("routerProvider"), [](ProviderRef &ref) {
        ProviderContainer &container = ref.container();
        auto router =
            std::make_shared<AppRouter>([&container] { return readRedirectSnapshot(container); });
        // The session re-check on reconnection lives as long as the router.
        (void)ref.watch(sessionRevalidatorProvider);
        // A raw pointer, so the callbacks do not keep the router alive through a shared_ptr of
        // their own. The listeners are removed on dispose.
        AppRouter *target = router.get();
        const auto refresh = [target](const auto &) { target->scheduleRefresh(); };
        const QList<int> listeners{
            container.listen<std::shared_ptr<AuthSessionNotifier>>(authControllerProvider, target,
                                                                   refresh),
            container.listen<bool>(bootstrappedProvider, target, refresh),
            container.listen<std::shared_ptr<LocaleController>>(localeControllerProvider, target,
                                                                refresh),
            container.listen<std::shared_ptr<OnboardingController>>(onboardingControllerProvider,
                                                                    target, refresh),
            container.listen<AppMode>(appModeProvider, target, refresh),
        };
        ref.onDispose([&container, listeners] {
            for (const int id : listeners)
                container.removeListener(id);
        });
        // Called directly rather than scheduled, so the router has left its unredirected start
        // location, if the redirect says so, before a caller receives it.
        router->refresh();
        return router;
    });

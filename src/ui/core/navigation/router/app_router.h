#pragma once

#include "ui/core/navigation/router/app_routes.h"
#include "application/core/providers/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

// The root navigator: the widget app-wide dialogs show over; null while none is mounted.
struct RootNavigatorKey
{
    QPointer<QWidget> context;
};

// How the stack of locations changed: replaced by one location, one pushed on top, the top one
// popped.
enum class RouteChange { Replace, Push, Pop };

// Where the application is. Every navigation, and every refresh, passes the redirect, following
// it until it stays; a location that matches no route is kept and shown as an error page. Pages
// of the shell may be pushed over one another; go replaces the whole stack.
class AppRouter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRouter)

public:
    using SnapshotReader = std::function<RedirectSnapshot()>;

    // Starts at "/" and does not redirect until the first refresh.
    explicit AppRouter(SnapshotReader readSnapshot, QObject *parent = nullptr);

    // The top of the stack.
    [[nodiscard]] const QString &location() const { return m_stack.last(); }
    [[nodiscard]] const QStringList &stack() const { return m_stack; }
    // Goes to a path, replacing the current location and every page pushed under it.
    void go(const QString &location);
    // Opens a shell page over the current one; from or to an entry route it goes instead.
    void push(const QString &location);
    [[nodiscard]] bool canPop() const { return m_stack.size() > 1; }
    // Removes the top page; nothing when there is none under it.
    void pop();
    // Closes every page above the first one, then opens the location over it.
    void pushAboveFirst(const QString &location);
    // Goes to the route of that name; throws std::invalid_argument for an unknown name.
    void goNamed(const QString &name);
    // Runs the redirect again for the current location.
    void refresh();
    // One refresh after the current event, however many changes ask for it until then.
    void scheduleRefresh();

Q_SIGNALS:
    void locationChanged(const QString &location);
    // Emitted before locationChanged on every change of the stack.
    void stackChanged(RouteChange change);

private:
    [[nodiscard]] QString redirected(const QString &location) const;

    void publish(RouteChange change);

    SnapshotReader m_readSnapshot;
    QStringList m_stack;
    bool m_refreshPending = false;
};

// The redirect's inputs as the providers hold them now (read, not watched).
[[nodiscard]] RedirectSnapshot readRedirectSnapshot(ProviderContainer &container);

extern const Provider<std::shared_ptr<RootNavigatorKey>> rootNavigatorKeyProvider;
// The one router of the application. It re-runs the redirect when the session, the restored
// flag, the language, the onboarding flag or the app mode changes; module switches are read at
// the next navigation.
extern const Provider<std::shared_ptr<AppRouter>> routerProvider;

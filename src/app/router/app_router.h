#pragma once

#include "app/router/app_routes.h"
#include "core/providers/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// The root navigator: the widget app-wide dialogs show over; null while none is mounted.
struct RootNavigatorKey
{
    QPointer<QWidget> context;
};

// Where the application is. Every navigation, and every refresh, passes the redirect, following
// it until it stays; a location that matches no route is kept and shown as an error page.
class AppRouter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRouter)

public:
    using SnapshotReader = std::function<RedirectSnapshot()>;

    // Starts at "/" and does not redirect until the first refresh.
    explicit AppRouter(SnapshotReader readSnapshot, QObject *parent = nullptr);

    [[nodiscard]] const QString &location() const { return m_location; }
    // Goes to a path, replacing the current location.
    void go(const QString &location);
    // Goes to the route of that name; throws std::invalid_argument for an unknown name.
    void goNamed(const QString &name);
    // Runs the redirect again for the current location.
    void refresh();
    // One refresh after the current event, however many changes ask for it until then.
    void scheduleRefresh();

Q_SIGNALS:
    void locationChanged(const QString &location);

private:
    [[nodiscard]] QString redirected(const QString &location) const;

    SnapshotReader m_readSnapshot;
    QString m_location;
    bool m_refreshPending = false;
};

// The redirect's inputs as the providers hold them now (read, not watched).
[[nodiscard]] RedirectSnapshot readRedirectSnapshot(ProviderContainer &container);

extern const Provider<std::shared_ptr<RootNavigatorKey>> rootNavigatorKeyProvider;
// The one router of the application. It re-runs the redirect when the session, the restored
// flag, the language, the onboarding flag or the app mode changes; module switches are read at
// the next navigation.
extern const Provider<std::shared_ptr<AppRouter>> routerProvider;

#pragma once

#include "application/core/session/demo_mode_controller.h"
#include "application/core/session/session_providers.h"

#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AuthRepository;

// What the session needs from the rest of the application; each hook may be left empty.
struct AuthControllerHooks
{
    // The default-data seed run again after a sign-in; a failure fails the sign-in.
    std::function<QFuture<void>()> refreshStartupData;
    // Fails with LoyaltyPendingException while a loyalty checkout is unsettled.
    std::function<QFuture<void>()> assertLoyaltySettled;
    std::function<QFuture<void>()> unregisterPush;
    // Empties the local business data.
    std::function<QFuture<void>()> wipeLocal;
    // Called when the user id or the tenant of the session changes (the cart is dropped then).
    std::function<void()> accountChanged;
    // The demo account of a package: e-mail and password.
    std::function<std::pair<QString, QString>(DemoPackage)> demoAccount;
    // Replaces the local data by the sample shop of the signed-in demo user's tenant (lite demo).
    std::function<QFuture<void>(const DirectusUser &user)> resetAndSeedDemo;
    // Removes the demo data and seeds the defaults again (leaving the lite demo).
    std::function<QFuture<void>()> clearDemoData;
    std::function<void(const QString &name, const QVariantMap &parameters)> logEvent;
    // Hands a failure to the crash reports; switched off in this build.
    std::function<void(const std::exception_ptr &)> reportCrash;
};

// The session as application state: restored from the cached user at once, confirmed by the
// server in the background, signed in and out. A generation counter keeps a background result
// from overwriting a later sign-in or sign-out, and the session epoch of the token store keeps
// it from saving tokens or the user; one revalidation runs at a time.
class AuthController final : public AuthSessionNotifier
{
public:
    AuthController(std::shared_ptr<AuthRepository> repository,
                   std::shared_ptr<DemoModeController> demo, AuthControllerHooks hooks,
                   QThreadPool *pool = QThreadPool::globalInstance());

    // Never fails; finishes when the result is applied or dropped.
    QFuture<void> revalidate();
    // The outcome is the new state; the future never fails.
    QFuture<void> login(const QString &email, const QString &password);
    // Fails only when the loyalty check refuses; then nothing has changed.
    QFuture<void> logout();
    QFuture<void> requestPasswordReset(const QString &email);
    // Signs in with the package's demo account and replaces the local data; a failure becomes
    // an error state holding a DemoStartException. The future never fails.
    QFuture<void> loginDemo(DemoPackage package);
    // Ends the demo and signs out; a failure stops where it happened and goes to the caller.
    QFuture<void> exitDemo();
    // Takes over what outlives a rebuild of the controller: the offline flag and the count of
    // interactive sign-ins.
    void carryOver(const AuthSessionState &previous);

private:
    // Signs in; the signed-in user is in `user` once the future has finished.
    using SignIn = std::function<QFuture<void>(const std::shared_ptr<DirectusUser> &user)>;

    // A sign-in, sign-out or demo change begins: background results and saves of the session
    // started before it are dropped.
    void beginChange();
    QFuture<void> runAuth(const SignIn &signIn, bool reloadStartupData);
    QFuture<void> startDemo(DemoPackage package, const std::shared_ptr<DirectusUser> &user);
    void restoreLegacySession(int generation);
    void publish(AuthSessionState next);
    void noticeAccountChange();

    std::shared_ptr<AuthRepository> m_repository;
    std::shared_ptr<DemoModeController> m_demo;
    AuthControllerHooks m_hooks;
    QThreadPool *m_pool;
    int m_generation = 0;
    bool m_revalidating = false;
    std::optional<std::pair<QString, std::optional<QString>>> m_account;
};

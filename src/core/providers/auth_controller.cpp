/*
 * Runs the sign-in state of the application: restoring a session, login, logout, password reset
 * and the demo. Repository calls go to the thread pool, and their continuations copy the current
 * state, change it and publish it as a whole. Each publication is compared with the last known
 * account, and a real change calls the accountChanged hook. Login, logout and the demo raise
 * m_generation, which lets slower background checks notice that their answer is out of date. Login
 * and demo login report failures in the state, while startDemo and exitDemo report them through
 * their futures; logout does either, depending on how far it got.
 */
#include "core/providers/auth_controller.h"

#include "core/providers/demo_start_exception.h"
#include "core/utils/run_async.h"
#include "data/remote/auth_repository.h"

#include <QPromise>
#include <QTimer>

namespace {

// What counts as the account: the id together with the subscription. The same id with a
// subscription that goes from nullopt to a value is a different account, while a change in another
// field of the user is not.
std::optional<std::pair<QString, std::optional<QString>>>
accountOf(const std::optional<DirectusUser> &user)
{
    if (!user)
        return std::nullopt;
    return std::make_pair(user->id, user->subscription);
}

// A future that is already complete, standing in for a hook that is not set so that the same
// continuation code runs with or without it.
QFuture<void> finishedFuture()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace

AuthController::AuthController(std::shared_ptr<AuthRepository> repository,
                               std::shared_ptr<DemoModeController> demo, AuthControllerHooks hooks,
                               QThreadPool *pool)
    : m_repository(std::move(repository))
    , m_demo(std::move(demo))
    , m_hooks(std::move(hooks))
    , m_pool(pool)
{
    // Without a wipe there is nothing local to empty: sign-out and the demo go on without it.
    if (!m_hooks.wipeLocal)
        m_hooks.wipeLocal = finishedFuture;
    // Connected before the first state is set, so that no publication escapes the comparison.
    connect(this, &ChangeNotifier::changed, this, &AuthController::noticeAccountChange);

    // The first state needs no network: the cached user, or signed out while older tokens are
    // tried in the background.
    const std::optional<DirectusUser> cached = m_repository->cachedUser();
    // Set before the first state, so that the cached user is taken as the starting point and not
    // reported as an account change.
    m_account = accountOf(cached);
    AuthSessionState first;
    first.user = cached;
    set(first);
    // Put off to the event loop, so listeners attached right after construction still see restored
    // turn true. It starts from the state of that moment and keeps whatever was published in
    // between.
    QTimer::singleShot(0, this, [this] {
        AuthSessionState next = state();
        next.restored = true;
        publish(next);
    });
    if (cached) {
        QTimer::singleShot(0, this, [this] { (void)revalidate(); });
    } else {
        // Taken now and not when the timer fires: a login started in between raises the number,
        // and the restore then drops its result.
        const int generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] { restoreLegacySession(generation); });
    }
}

void AuthController::publish(AuthSessionState next)
{
    set(std::move(next));
}

void AuthController::noticeAccountChange()
{
    // Runs on every publication, including those that only touch loading or offline, so the usual
    // outcome is an early return.
    auto account = accountOf(state().user);
    if (account == m_account)
        return;
    // Stored before the hook is called: if the hook causes another publication, that one is
    // compared with the new account and does not fire again for the same change.
    m_account = std::move(account);
    if (m_hooks.accountChanged)
        m_hooks.accountChanged();
}

void AuthController::restoreLegacySession(int generation)
{
    const std::shared_ptr<AuthRepository> repository = m_repository;
    thenOn(this, runAsync([repository] { return repository->restoreSession(); }, m_pool),
           [this, generation](const QFuture<SessionRestore> &done) {
               SessionRestore restored;
               try {
                   restored = resultOf(done);
               } catch (...) {
                   return; // stays signed out
               }
               const AuthSessionState &now = state();
               // The result is used only while the controller is still idle and signed out. If
               // generation was 0 at the start and a login has made it 1, the restored user is
               // dropped, even when that login has already failed.
               if (generation != m_generation || now.loading || now.error || now.user)
                   return;
               if (restored.user) {
                   AuthSessionState next = now;
                   next.user = restored.user;
                   publish(next);
               }
               // Independent of the user above: the repository may ask for a check with or without
               // having found one.
               if (restored.revalidate)
                   (void)revalidate();
           });
}

// Asks the server whether the session still holds. An answer replaces the user, and an empty
// answer signs out; a failure keeps the user and only marks the state offline, so a lost
// connection does not end the session.
QFuture<void> AuthController::revalidate()
{
    // One check at a time. A second caller gets a finished future at once and does not wait for
    // the check that is running.
    if (m_revalidating)
        return finishedFuture();
    m_revalidating = true;
    const int generation = m_generation;
    const std::shared_ptr<AuthRepository> repository = m_repository;
    return thenOn(this, runAsync([repository] { return repository->validateSession(); }, m_pool),
                  [this, generation](const QFuture<std::optional<DirectusUser>> &done) {
                      // Cleared before anything can return, since otherwise a dropped result would
                      // block all later checks.
                      m_revalidating = false;
                      try {
                          std::optional<DirectusUser> user = resultOf(done);
                          // A sign-in or sign-out that is running or has happened since takes
                          // precedence over this answer.
                          if (state().loading || generation != m_generation)
                              return;
                          AuthSessionState next = state();
                          next.user = std::move(user);
                          next.error = nullptr;
                          next.offline = false;
                          publish(next);
                      } catch (...) {
                          // Offline only has meaning for a signed-in user, so a failed check
                          // without one changes nothing.
                          if (generation == m_generation && state().user) {
                              AuthSessionState next = state();
                              next.offline = true;
                              publish(next);
                          }
                      }
                  });
}

// The common frame of login and demo login: clear the user, show loading, run the action, reload
// the startup data if asked, then publish the outcome. The returned future finishes without an
// exception even on failure; callers must look at state().error.
QFuture<void> AuthController::runAuth(const Action &action, bool reloadStartupData)
{
    ++m_generation;
    AuthSessionState loading = state();
    // The old user goes before the action starts, so a failed attempt ends signed out and not back
    // with the previous account.
    loading.user.reset();
    loading.error = nullptr;
    loading.loading = true;
    publish(loading);

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The single way out of every branch. It publishes before it finishes the promise, so whoever
    // waits on the future finds the final state; login relies on that order.
    const auto finish = [this, promise](std::optional<DirectusUser> user,
                                        std::exception_ptr error) {
        AuthSessionState next = state();
        next.loading = false;
        next.user = std::move(user);
        next.error = error;
        // After a failure the offline mark stays as it was, since nothing has shown that the
        // server can be reached.
        if (!error)
            next.offline = false;
        publish(next);
        promise->finish();
    };

    // The action may throw before it returns a future; that ends the same way as a failure inside
    // the future.
    QFuture<DirectusUser> signedIn;
    try {
        signedIn = action();
    } catch (...) {
        finish(std::nullopt, std::current_exception());
        return promise->future();
    }
    thenOn(this, signedIn, [this, finish, reloadStartupData](const QFuture<DirectusUser> &done) {
        DirectusUser user;
        try {
            user = resultOf(done);
        } catch (...) {
            finish(std::nullopt, std::current_exception());
            return;
        }
        if (!reloadStartupData || !m_hooks.refreshStartupData) {
            finish(user, nullptr);
            return;
        }
        // The user is not published until the reload is done, so screens that react to the user do
        // not meet missing startup data. A failed reload counts as a failed sign-in.
        QFuture<void> seeded;
        try {
            seeded = m_hooks.refreshStartupData();
        } catch (...) {
            finish(std::nullopt, std::current_exception());
            return;
        }
        thenOn(this, seeded, [finish, user](QFuture<void> reloaded) {
            try {
                reloaded.waitForFinished();
            } catch (...) {
                finish(std::nullopt, std::current_exception());
                return;
            }
            finish(user, nullptr);
        });
    });
    return promise->future();
}

QFuture<void> AuthController::login(const QString &email, const QString &password)
{
    // Demo mode ends before the attempt and is not brought back if the login fails.
    m_demo->exit();
    const std::shared_ptr<AuthRepository> repository = m_repository;
    QThreadPool *pool = m_pool;
    const QFuture<void> done = runAuth(
        [repository, pool, email, password] {
            return runAsync(
                [repository, email, password] { return repository->login(email, password); }, pool);
        },
        true);
    // Counts only logins with typed credentials that succeeded; restored sessions and demo logins
    // do not come through here. The count goes up in a publication of its own, after the one that
    // carries the user.
    return thenOn(this, done, [this](const QFuture<void> &) {
        if (state().user && !state().error) {
            AuthSessionState next = state();
            ++next.interactiveLogins;
            publish(next);
        }
    });
}

// Signs out in a fixed order: loyalty check, push unregistration, repository logout, local wipe. A
// refusal by the loyalty check fails the returned future and leaves the state untouched. From then
// on an error goes into the state, the previous user is put back and the future finishes normally.
QFuture<void> AuthController::logout()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> check;
    try {
        check = m_hooks.assertLoyaltySettled ? m_hooks.assertLoyaltySettled() : finishedFuture();
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        return promise->future();
    }
    thenOn(this, check, [this, promise](QFuture<void> checked) {
        try {
            checked.waitForFinished();
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        // Raised only after the loyalty check has passed, so a refused logout does not discard a
        // running revalidation.
        ++m_generation;
        // Kept for the error path. Unlike runAuth, the user stays in the loading state, so
        // accountChanged fires only once the logout has succeeded.
        const std::optional<DirectusUser> previous = state().user;
        AuthSessionState loading = state();
        loading.loading = true;
        loading.error = nullptr;
        publish(loading);

        const auto finish = [this, promise, previous](std::exception_ptr error) {
            AuthSessionState next = state();
            next.loading = false;
            next.error = error;
            next.user = error ? previous : std::nullopt;
            publish(next);
            promise->finish();
        };
        QFuture<void> unregistered;
        try {
            unregistered = m_hooks.unregisterPush ? m_hooks.unregisterPush() : finishedFuture();
        } catch (...) {
            finish(std::current_exception());
            return;
        }
        // The repository logout waits for this step, so the push hook still runs with the session
        // in place.
        thenOn(this, unregistered, [this, finish](QFuture<void> pushDone) {
            try {
                pushDone.waitForFinished();
                AuthSessionState next = state();
                next.offline = false;
                publish(next);
                m_demo->exit();
            } catch (...) {
                finish(std::current_exception());
                return;
            }
            const std::shared_ptr<AuthRepository> repository = m_repository;
            thenOn(this, runAsync([repository] { repository->logout(); }, m_pool),
                   [this, finish](QFuture<void> signedOut) {
                       try {
                           signedOut.waitForFinished();
                       } catch (...) {
                           finish(std::current_exception());
                           return;
                       }
                       QFuture<void> wiped;
                       try {
                           wiped = m_hooks.wipeLocal();
                       } catch (...) {
                           finish(nullptr); // a failed wipe must not keep the device signed in
                           return;
                       }
                       // The outcome of the wipe is not looked at, so a wipe that fails later ends
                       // the same way as one that throws at once.
                       thenOn(this, wiped, [finish](const QFuture<void> &) { finish(nullptr); });
                   });
        });
    });
    return promise->future();
}

QFuture<void> AuthController::requestPasswordReset(const QString &email)
{
    const std::shared_ptr<AuthRepository> repository = m_repository;
    return runAsync([repository, email] { repository->requestPasswordReset(email); }, m_pool);
}

// Signs in with the demo account, prepares the local data and only then enters demo mode. It
// publishes no state itself; loginDemo passes it to runAuth for that. The demoAccount hook is
// called without a check and has to be supplied.
QFuture<DirectusUser> AuthController::startDemo(DemoPackage package)
{
    auto promise = std::make_shared<QPromise<DirectusUser>>();
    promise->start();
    // Each failure is reported first and then wrapped, so the caller learns which package failed
    // and keeps the original cause.
    const auto fail = [this, promise, package](const std::exception_ptr &cause) {
        if (m_hooks.reportCrash)
            m_hooks.reportCrash(cause);
        promise->setException(std::make_exception_ptr(DemoStartException(package, cause)));
        promise->finish();
    };
    std::pair<QString, QString> account;
    try {
        account = m_hooks.demoAccount(package);
    } catch (...) {
        fail(std::current_exception());
        return promise->future();
    }
    const std::shared_ptr<AuthRepository> repository = m_repository;
    thenOn(
        this,
        runAsync([repository, account] { return repository->login(account.first, account.second); },
                 m_pool),
        [this, promise, fail, package](const QFuture<DirectusUser> &signedIn) {
            DirectusUser user;
            QFuture<void> local;
            try {
                user = resultOf(signedIn);
                // Local data is touched only after the login has succeeded, so a demo that cannot
                // sign in leaves the device's data as it was. Pro starts from an emptied store,
                // any other package from freshly seeded demo data.
                local =
                    package == DemoPackage::Pro ? m_hooks.wipeLocal() : m_hooks.resetAndSeedDemo();
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            thenOn(this, local, [this, promise, fail, package, user](QFuture<void> prepared) {
                try {
                    prepared.waitForFinished();
                    // Entered last, when login and data are both ready. The log call shares the
                    // try block, so an exception from it also fails the start.
                    m_demo->enter(package);
                    if (m_hooks.logEvent)
                        m_hooks.logEvent(QStringLiteral("demo_start"),
                                         {{QStringLiteral("package"), demoPackageLabel(package)}});
                } catch (...) {
                    fail(std::current_exception());
                    return;
                }
                promise->addResult(user);
                promise->finish();
            });
        });
    return promise->future();
}

QFuture<void> AuthController::loginDemo(DemoPackage package)
{
    // Only Lite asks for the startup reload; Pro has just been emptied and must not be filled with
    // default data.
    return runAuth([this, package] { return startDemo(package); }, package == DemoPackage::Lite);
}

// Leaves the demo in order: clear its data, end demo mode, unregister push, log out, then publish
// a signed-out state. A failing step fails the returned future and skips the rest, and the user
// stays in the state until the last step.
QFuture<void> AuthController::exitDemo()
{
    ++m_generation;
    AuthSessionState online = state();
    online.offline = false;
    publish(online);

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const auto fail = [promise](const std::exception_ptr &error) {
        promise->setException(error);
        promise->finish();
    };
    QFuture<void> local;
    try {
        // Read before exit() below, because the package decides which clean-up applies.
        const bool pro = m_demo->state() == DemoPackage::Pro;
        local = pro ? m_hooks.wipeLocal() : m_hooks.clearDemoData();
    } catch (...) {
        fail(std::current_exception());
        return promise->future();
    }
    thenOn(this, local, [this, promise, fail](QFuture<void> cleared) {
        QFuture<void> unregistered;
        try {
            cleared.waitForFinished();
            // Comes after the clean-up, so a failed one leaves demo mode on.
            m_demo->exit();
            unregistered = m_hooks.unregisterPush ? m_hooks.unregisterPush() : finishedFuture();
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        thenOn(this, unregistered, [this, promise, fail](QFuture<void> pushDone) {
            try {
                pushDone.waitForFinished();
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            const std::shared_ptr<AuthRepository> repository = m_repository;
            thenOn(this, runAsync([repository] { repository->logout(); }, m_pool),
                   [this, promise, fail](QFuture<void> signedOut) {
                       try {
                           signedOut.waitForFinished();
                       } catch (...) {
                           fail(std::current_exception());
                           return;
                       }
                       AuthSessionState next = state();
                       next.user.reset();
                       next.error = nullptr;
                       next.loading = false;
                       publish(next);
                       promise->finish();
                   });
        });
    });
    return promise->future();
}

/*
 * Keeps the session as one AuthSessionState that operations copy, alter and publish, while the
 * repository calls that restore, validate, sign in or sign out run on the thread pool. The
 * constructor shows the cached user at once and queues the background check or the restore.
 * Sign-in, sign-out and demo changes are lists of steps run in order, with a last continuation
 * that turns the outcome into the new state. beginChange raises m_generation, and background
 * continuations compare the number they captured with it before they touch the state. Each change
 * of state also passes through noticeAccountChange, which tells the application when the account
 * differs.
 */
#include "application/core/session/auth_controller.h"

#include "application/core/session/demo_start_exception.h"
#include "foundation/utils/run_async.h"
#include "data/remote/auth_repository.h"

#include <QTimer>

namespace {

// Reduces a user to what identifies the account, so a revalidation that brings other details for
// the same id and subscription is no change. Signed out compares as different from any account,
// and the same id with another subscription is a new account.
std::optional<std::pair<QString, std::optional<QString>>>
accountOf(const std::optional<DirectusUser> &user)
{
    if (!user)
        return std::nullopt;
    return std::make_pair(user->id, user->subscription);
}

// The hook's work, or nothing to wait for when the hook is not set.
QFuture<void> startOptional(const std::function<QFuture<void>()> &hook)
{
    return hook ? hook() : QtFuture::makeReadyFuture();
}

// How far a sign-out got; it decides what a failure means.
enum class SignOutStage { Checking, SigningOut, Wiping };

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
        m_hooks.wipeLocal = [] { return QtFuture::makeReadyFuture(); };
    connect(this, &ChangeNotifier::changed, this, &AuthController::noticeAccountChange);

    // The first state needs no network: the cached user, or signed out while older tokens are
    // tried in the background.
    const std::optional<DirectusUser> cached = m_repository->cachedUser();
    // Filled before the first state is set, so that showing the cached user does not count as a
    // change of account.
    m_account = accountOf(cached);
    AuthSessionState first;
    first.user = cached;
    set(first);
    // Runs once control is back in the event loop, so the creator first sees restored as false and
    // can connect or call carryOver. The state is read when the timer fires, which keeps what
    // carryOver has put there.
    QTimer::singleShot(0, this, [this] {
        AuthSessionState next = state();
        next.restored = true;
        publish(next);
    });
    if (cached) {
        QTimer::singleShot(0, this, [this] { (void)revalidate(); });
    } else {
        // Captured when the restore is queued, not when it runs: a sign-in that begins in between
        // raises m_generation, and the restored session is then dropped.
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
    auto account = accountOf(state().user);
    if (account == m_account)
        return;
    // Stored before the hook runs, so a state change made from within the hook is compared with
    // the new account. Signing in over a signed-in user calls the hook twice, since runAuth clears
    // the user first: account to none, then none to account.
    m_account = std::move(account);
    if (m_hooks.accountChanged)
        m_hooks.accountChanged();
}

void AuthController::restoreLegacySession(int generation)
{
    // The task holds its own reference, so the repository outlives the controller if that is
    // destroyed while the call is running.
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
               // The result is applied only to a state that is still idle and signed out.
               // Revalidation does not raise the generation, so the number alone would not show a
               // user it has published.
               if (generation != m_generation || now.loading || now.error || now.user)
                   return;
               if (restored.user) {
                   AuthSessionState next = now;
                   next.user = restored.user;
                   publish(next);
               }
               // Comes after the restored user is published, so the user is visible while the
               // server is still being asked.
               if (restored.revalidate)
                   (void)revalidate();
           });
}

QFuture<void> AuthController::revalidate()
{
    // A second call starts nothing and gets a finished future at once, which says nothing about
    // the check still running.
    if (m_revalidating)
        return QtFuture::makeReadyFuture();
    m_revalidating = true;
    const int generation = m_generation;
    const std::shared_ptr<AuthRepository> repository = m_repository;
    return thenOn(this, runAsync([repository] { return repository->validateSession(); }, m_pool),
                  [this, generation](const QFuture<std::optional<DirectusUser>> &done) {
                      // Cleared before anything below can return or throw; otherwise every later
                      // revalidation would be turned away.
                      m_revalidating = false;
                      try {
                          std::optional<DirectusUser> user = resultOf(done);
                          // A revalidation started during a sign-in captured that sign-in's own
                          // generation, so the numbers match and the loading flag has to reject
                          // the result.
                          if (state().loading || generation != m_generation)
                              return;
                          AuthSessionState next = state();
                          // An answer without a user signs the session out. That differs from a
                          // failed call, which lands in the catch block and keeps the user.
                          next.user = std::move(user);
                          next.error = nullptr;
                          next.offline = false;
                          publish(next);
                      } catch (...) {
                          // The failure is kept as the offline flag and not rethrown, so the
                          // returned future does not fail. With nobody signed in there is no
                          // session to mark.
                          if (generation == m_generation && state().user) {
                              AuthSessionState next = state();
                              next.offline = true;
                              publish(next);
                          }
                      }
                  });
}

void AuthController::beginChange()
{
    // For example, a check that captured 3 finds 4 here after a login and is dropped. The
    // repository is told as well, because the generation guards only this object's state.
    ++m_generation;
    m_repository->beginSessionChange();
}

void AuthController::carryOver(const AuthSessionState &previous)
{
    // Takes over just these two fields; user, restored, loading and error stay as this
    // controller's own start made them.
    AuthSessionState next = state();
    next.offline = previous.offline;
    next.interactiveLogins = previous.interactiveLogins;
    publish(next);
}

QFuture<void> AuthController::runAuth(const SignIn &signIn, bool reloadStartupData)
{
    beginChange();
    AuthSessionState loading = state();
    loading.user.reset();
    loading.error = nullptr;
    loading.loading = true;
    publish(loading);

    // Filled by the sign-in step and read after all steps have finished. The user is therefore
    // published only once the start-up data has loaded too, and a failure there discards it.
    auto user = std::make_shared<DirectusUser>();
    QList<Step> steps{[signIn, user] { return signIn(user); }};
    if (reloadStartupData)
        steps.append([this] { return startOptional(m_hooks.refreshStartupData); });
    return thenOn(this, runSteps(this, steps), [this, user](QFuture<void> done) {
        // Starts from the state at completion, not from the loading copy, so fields changed
        // meanwhile, such as restored, are kept.
        AuthSessionState next = state();
        next.loading = false;
        try {
            done.waitForFinished();
            next.user = *user;
            next.error = nullptr;
            next.offline = false;
        } catch (...) {
            next.user.reset();
            next.error = std::current_exception();
        }
        publish(next);
    });
}

QFuture<void> AuthController::login(const QString &email, const QString &password)
{
    // Happens before the sign-in is tried, so demo mode stays off even when the login fails.
    m_demo->exit();
    const std::shared_ptr<AuthRepository> repository = m_repository;
    QThreadPool *pool = m_pool;
    const QFuture<void> done = runAuth(
        [repository, pool, email, password](const std::shared_ptr<DirectusUser> &user) {
            return runAsync(
                [repository, email, password, user] { *user = repository->login(email, password); },
                pool);
        },
        true);
    // runAuth turns failures into state, so success is read from the state and not from the
    // future. The count rises in a separate publish after the user is set, so whoever reacts to it
    // finds the user there.
    return thenOn(this, done, [this](const QFuture<void> &) {
        if (state().user && !state().error) {
            AuthSessionState next = state();
            ++next.interactiveLogins;
            publish(next);
        }
    });
}

QFuture<void> AuthController::logout()
{
    const std::shared_ptr<AuthRepository> repository = m_repository;
    auto stage = std::make_shared<SignOutStage>(SignOutStage::Checking);
    auto previous = std::make_shared<std::optional<DirectusUser>>();
    const QList<Step> steps{
        [this] { return startOptional(m_hooks.assertLoyaltySettled); },
        [this, stage, previous] {
            *stage = SignOutStage::SigningOut;
            // Waits until the loyalty check has passed; a refusal must leave the generation alone,
            // or a running revalidation would be dropped for nothing.
            beginChange();
            *previous = state().user;
            // Unlike runAuth this keeps the user while loading, so the account changes once, when
            // the sign-out completes.
            AuthSessionState loading = state();
            loading.loading = true;
            loading.error = nullptr;
            publish(loading);
            return startOptional(m_hooks.unregisterPush);
        },
        [this, repository, pool = m_pool] {
            AuthSessionState next = state();
            next.offline = false;
            publish(next);
            m_demo->exit();
            return runAsync([repository] { repository->logout(); }, pool);
        },
        [this, stage] {
            *stage = SignOutStage::Wiping;
            return startOptional(m_hooks.wipeLocal);
        },
    };
    return thenOn(this, runSteps(this, steps), [this, stage, previous](QFuture<void> done) {
        std::exception_ptr error;
        try {
            done.waitForFinished();
        } catch (...) {
            error = std::current_exception();
        }
        // A refused loyalty check changes nothing and goes to the caller.
        if (error && *stage == SignOutStage::Checking)
            std::rethrow_exception(error);
        // A failed wipe must not keep the device signed in.
        if (*stage == SignOutStage::Wiping)
            error = nullptr;
        AuthSessionState next = state();
        next.loading = false;
        next.error = error;
        // A failure while SigningOut restores the earlier user next to the error. Success and a
        // failed wipe both arrive here without an error and end signed out.
        next.user = error ? *previous : std::nullopt;
        publish(next);
    });
}

QFuture<void> AuthController::requestPasswordReset(const QString &email)
{
    const std::shared_ptr<AuthRepository> repository = m_repository;
    return runAsync([repository, email] { repository->requestPasswordReset(email); }, m_pool);
}

QFuture<void> AuthController::startDemo(DemoPackage package,
                                        const std::shared_ptr<DirectusUser> &user)
{
    const std::shared_ptr<AuthRepository> repository = m_repository;
    const QList<Step> steps{
        [this, repository, package, user, pool = m_pool] {
            // Looked up before the pool task starts, so the task works on its own copy of the pair
            // and never calls the hook.
            const std::pair<QString, QString> account = m_hooks.demoAccount(package);
            return runAsync([repository, account,
                             user] { *user = repository->login(account.first, account.second); },
                            pool);
        },
        [this, package, user] {
            // Pro starts from empty local data, Lite from the sample shop. The seed needs the
            // tenant of the user that the previous step stored.
            return package == DemoPackage::Pro ? m_hooks.wipeLocal()
                                               : m_hooks.resetAndSeedDemo(*user);
        },
        [this, package] {
            // Entered last, so a failed sign-in, wipe or seed does not leave the device marked as
            // a demo.
            m_demo->enter(package);
            if (m_hooks.logEvent)
                m_hooks.logEvent(QStringLiteral("demo_start"),
                                 {{QStringLiteral("package"), demoPackageLabel(package)}});
            return QtFuture::makeReadyFuture();
        },
    };
    return thenOn(this, runSteps(this, steps), [this, package](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            const std::exception_ptr cause = std::current_exception();
            if (m_hooks.reportCrash)
                m_hooks.reportCrash(cause);
            // Passes through runAuth into the error state, where demoFailureMessage recognises the
            // type.
            throw DemoStartException(package, cause);
        }
    });
}

QFuture<void> AuthController::loginDemo(DemoPackage package)
{
    return runAuth(
        [this, package](const std::shared_ptr<DirectusUser> &user) {
            return startDemo(package, user);
        },
        package == DemoPackage::Lite);
}

QFuture<void> AuthController::exitDemo()
{
    beginChange();
    AuthSessionState online = state();
    online.offline = false;
    publish(online);

    const std::shared_ptr<AuthRepository> repository = m_repository;
    const QList<Step> steps{
        [this] {
            // The package must be read before the next step calls exit(), which empties it and
            // would make a Pro demo look like Lite.
            const bool pro = m_demo->state() == DemoPackage::Pro;
            return pro ? m_hooks.wipeLocal() : m_hooks.clearDemoData();
        },
        [this] {
            m_demo->exit();
            return startOptional(m_hooks.unregisterPush);
        },
        [repository, pool = m_pool] {
            return runAsync([repository] { repository->logout(); }, pool);
        },
    };
    // A failure stops the steps where it happened and goes to the caller.
    return thenOn(this, runSteps(this, steps), [this](QFuture<void> done) {
        // Rethrows a failed step before the state is touched, so the user stays signed in.
        done.waitForFinished();
        AuthSessionState next = state();
        next.user.reset();
        next.error = nullptr;
        next.loading = false;
        publish(next);
    });
}

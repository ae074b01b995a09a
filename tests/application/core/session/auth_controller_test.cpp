/*
 * Runs the real auth controller against in-memory stores and a scripted server, and checks what it
 * publishes, stores and asks of other subsystems during start-up, sign-in, sign-out and demo use.
 * A Device holds all of that for one test: stored session, hooks and server script are set first,
 * then the controller is started, and its work runs on the device's thread pool. Results therefore
 * arrive later, so the tests wait for a future or a state flag before they compare anything. The
 * hooks append to a shared step log, which is how the order of a sign-out or a demo start is
 * proved. Tests that must catch a request in flight block the server on a semaphore and release it
 * once the competing action is over.
 */
#include "application/core/session/auth_controller.h"
#include "application/core/app/app_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/session/demo_start_exception.h"
#include "application/core/session/session_providers.h"
#include "foundation/utils/app_constants.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/error_code.h"
#include "foundation/utils/json.h"
#include "data/local/loyalty_pending_exception.h"
#include "support/auth_stores.h"
#include "support/fake_http_transport.h"
#include "support/wait.h"

#include <QPromise>
#include <QSemaphore>
#include <QStringList>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace {

DirectusUser userOf(const char *id, const char *tenant)
{
    DirectusUser user;
    user.id = QString::fromLatin1(id);
    user.email = user.id + QStringLiteral("@toko.id");
    user.subscription = QString::fromLatin1(tenant);
    return user;
}

// The user goes through toJson() and the "data" envelope, so a field lost in serialising or
// parsing would make the whole-user comparisons fail.
HttpResponse userAnswer(const DirectusUser &user)
{
    return jsonResponse(200, Json{{"data", user.toJson()}});
}

// Only the access token varies. A server script can then tell from the Authorization header
// whether a request was made before or after new tokens were issued.
HttpResponse tokensAnswer(const char *access)
{
    return jsonResponse(
        200,
        Json{{"data",
              {{"access_token", access}, {"refresh_token", "refresh-new"}, {"expires", 900000}}}});
}

// Throws as a transport without a connection does, so no answer reaches the caller. The
// HttpResponse return type exists for lambdas that write "return offline();", whose own return
// type is deduced from it.
[[noreturn]] HttpResponse offline()
{
    throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("Tidak ada koneksi."));
}

// A future that has already finished, for hooks whose work is done by the time they return. The
// promise has to be started and finished before it goes out of scope, because a QPromise destroyed
// unfinished cancels its future.
QFuture<void> done()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// One device: its stores, a scripted server, and a log of the other subsystems' steps.
struct Device : AuthStores<FakeHttpTransport>
{
    // The hooks and the transport handler capture this, so a Device has to stay where it was
    // built. A test that replaces a hook does it after construction and before start(), which is
    // where the hooks are handed to the controller.
    Device()
    {
        hooks.refreshStartupData = [this] {
            steps << QStringLiteral("seed");
            return done();
        };
        // A refusal is delivered through the returned future, not thrown by the call. The step is
        // logged before the decision, so a refused sign-out still shows "loyalty" in the log.
        hooks.assertLoyaltySettled = [this] {
            steps << QStringLiteral("loyalty");
            if (!loyaltySettled) {
                QPromise<void> refused;
                refused.start();
                refused.setException(
                    std::make_exception_ptr(LoyaltyPendingException(QStringLiteral("req-1"))));
                refused.finish();
                return refused.future();
            }
            return done();
        };
        hooks.unregisterPush = [this] {
            steps << QStringLiteral("push");
            return done();
        };
        hooks.wipeLocal = [this] {
            steps << QStringLiteral("wipe");
            return done();
        };
        hooks.accountChanged = [this] { ++accountChanges; };
        hooks.demoAccount = [](DemoPackage package) {
            return std::make_pair(demoPackageName(package) + QStringLiteral("@demo.id"),
                                  QStringLiteral("demo"));
        };
        hooks.resetAndSeedDemo = [this](const DirectusUser &) {
            steps << QStringLiteral("demo seed");
            return done();
        };
        // Fails by throwing from the call itself, where the loyalty hook fails through its future,
        // so the controller is exercised with both ways a hook can fail.
        hooks.clearDemoData = [this] {
            steps << QStringLiteral("demo clear");
            if (!clearSucceeds)
                throw AppException(QStringLiteral("clear"));
            return done();
        };
        // Keeps only the event name and its "package" parameter, joined by a space. An event
        // without that parameter is logged as its name followed by a space.
        hooks.logEvent = [this](const QString &name, const QVariantMap &parameters) {
            events << name + QLatin1Char(' ')
                          + parameters.value(QStringLiteral("package")).toString();
        };
        hooks.reportCrash = [this](const std::exception_ptr &) { ++crashReports; };
        // Sign-out requests are answered here, so the server scripts of the tests need not know
        // that path. The step is logged before the connection is checked, which makes an attempt
        // that fails offline visible too.
        transport.setHandler([this](const HttpRequest &request) {
            if (request.path == QStringLiteral("/auth/logout")) {
                steps << QStringLiteral("server logout");
                if (!online)
                    offline();
                return rawResponse(204, {});
            }
            // The script is looked up for each request, so assigning a new server changes the
            // answers of a controller that is already running.
            return server(request);
        });
    }

    // Tasks on the pool use the hooks, the log and the server script, and those members are
    // destroyed before the pool because they are declared after it. Waiting here lets the tasks
    // end while everything they touch still exists. It also means that a request left blocked on a
    // semaphore would hang the test.
    ~Device() { pool.waitForDone(); }

    // Leaving out the cached user gives a device that has tokens but no profile, and leaving out
    // uid gives one that does not know whose tokens they are. It has to run before start(), since
    // the first state is built from what is stored.
    void storeSession(const std::optional<DirectusUser> &cached, const char *uid = nullptr)
    {
        tokens->save(QStringLiteral("access-old"), 4102444800000, QStringLiteral("refresh-old"),
                     uid ? std::optional<QString>(QString::fromLatin1(uid)) : std::nullopt);
        if (cached)
            cache->saveUser(*cached);
    }

    std::shared_ptr<AuthController> start() { return startController(hooks, &pool); }

    // Starts with nothing stored and waits until the start-up restore has run.
    std::shared_ptr<AuthController> startSignedOut()
    {
        // The wait uses EXPECT because a failing ASSERT returns without a value, which a function
        // that returns the controller cannot do.
        std::shared_ptr<AuthController> controller = start();
        // The restore is queued right behind the "restored" flag, so it has started by then.
        EXPECT_TRUE(waitUntil([&] { return controller->state().restored; }));
        pool.waitForDone();
        return controller;
    }

    // Starts with a cached user and waits until the server's answer has been applied.
    std::shared_ptr<AuthController> startAndConfirm()
    {
        std::shared_ptr<AuthController> controller = start();
        // Taken before the start-up one, which then finds this one running.
        const QFuture<void> confirmed = controller->revalidate();
        // Finished does not mean confirmed. With the default server the call finishes as well, and
        // the state then keeps the cached user with the offline flag set.
        EXPECT_TRUE(waitUntil([&] { return confirmed.isFinished(); }));
        return controller;
    }

    QThreadPool pool;
    AuthControllerHooks hooks;
    // Unreachable until a test installs its own script, so a test that sets nothing runs offline.
    std::function<HttpResponse(const HttpRequest &)> server = [](const HttpRequest &) {
        return offline();
    };
    // In the shared handler this affects only the sign-out request. Other paths follow the server
    // script, which has to read the flag itself if it is to obey it.
    bool online = true;
    bool loyaltySettled = true;
    bool clearSucceeds = true;
    QStringList steps;
    QStringList events;
    int accountChanges = 0;
    int crashReports = 0;
};

// Accepts any demo credentials: a login gets tokens and any other request gets the same demo user.
// Which package was asked for shows only in the recorded login request.
HttpResponse demoServer(const HttpRequest &request)
{
    if (request.path == QStringLiteral("/auth/login"))
        return tokensAnswer("access-demo");
    return userAnswer(userOf("demo-user", "t-demo"));
}

// Stands in for the platform's connectivity source. Its check finds no connection, so a connection
// is known only once the test reports one.
class FakeWatcher final : public ConnectivityWatcher
{
public:
    QList<ConnectionKind> check() override { return {ConnectionKind::None}; }
    void report(const QList<ConnectionKind> &kinds) { Q_EMIT kindsChanged(kinds); }
};

} // namespace

TEST(AuthControllerTest, CachedUserStartsSignedInOfflineAndIsConfirmedWhenTheNetworkReturns)
{
    Device device;
    const DirectusUser owner = userOf("u1", "t1");
    device.storeSession(owner);
    const std::shared_ptr<AuthController> controller = device.start();
    // Compared right after start(), before any waiting, so the user can only come from the cache.
    EXPECT_EQ(controller->state().user, owner); // no network needed for the first state
    EXPECT_FALSE(controller->state().restored);

    ASSERT_TRUE(waitUntil([&] { return controller->state().offline; }));
    EXPECT_TRUE(controller->state().restored);
    EXPECT_EQ(controller->state().user, owner);
    EXPECT_TRUE(controller->state().offline);

    // Back online: the revalidator asks the server again and the flag clears.
    ProviderContainer container;
    auto watcher = std::make_shared<FakeWatcher>();
    container.overrideWithValue<std::shared_ptr<ConnectivityWatcher>>(connectivityWatcherProvider,
                                                                      watcher);
    container.overrideWithValue<std::shared_ptr<AuthSessionNotifier>>(authControllerProvider,
                                                                      controller);
    (void)container.read(sessionRevalidatorProvider);
    DirectusUser renamed = owner;
    renamed.firstName = QStringLiteral("Sari");
    // The new answer is installed before the connection is reported, because the report is what
    // sets off the request. The changed first name proves that the user came from the server and
    // not from the cache.
    device.server = [renamed](const HttpRequest &) { return userAnswer(renamed); };
    watcher->report({ConnectionKind::Wifi});
    ASSERT_TRUE(waitUntil([&] { return !controller->state().offline; }));
    EXPECT_EQ(controller->state().user, renamed);
    EXPECT_EQ(device.cache->user(), renamed);
    EXPECT_EQ(device.accountChanges, 0); // same id and tenant: the cart stays
}

TEST(AuthControllerTest, RefusedSessionSignsOutAndForgetsTheCachedUser)
{
    Device device;
    device.storeSession(userOf("u1", "t1"));
    // The refresh path is refused along with "/users/me". That matters because a refresh token is
    // stored, and a 401 alone does not end a session that still has one.
    device.server = [](const HttpRequest &) { return jsonResponse(401, Json::object()); };
    const std::shared_ptr<AuthController> controller = device.startAndConfirm();
    EXPECT_FALSE(controller->state().user);
    EXPECT_FALSE(device.prefs->contains(StorageKey::CachedUser));
    EXPECT_FALSE(device.tokens->isLoggedIn());
    EXPECT_EQ(device.accountChanges, 1);
}

TEST(AuthControllerTest, TokensWithoutCachedUserRestoreTheStoredIdWhileOffline)
{
    Device device;
    device.storeSession(std::nullopt, "u9");
    const std::shared_ptr<AuthController> controller = device.start();
    EXPECT_FALSE(controller->state().user);
    // The restore publishes the stored id, then its revalidation finds the server unreachable.
    ASSERT_TRUE(waitUntil([&] { return controller->state().offline; }));
    // Only the id is known without a cached profile. Comparing the whole user also checks that no
    // email or tenant was made up for it.
    DirectusUser idOnly;
    idOnly.id = QStringLiteral("u9");
    EXPECT_EQ(controller->state().user, idOnly);
    // The restore's own call, then the revalidation it started; both wait a bounded time.
    const QList<HttpRequest> asked = device.transport.requestsTo(QStringLiteral("/users/me"));
    ASSERT_EQ(asked.size(), 2);
    for (const HttpRequest &request : asked) {
        ASSERT_TRUE(request.deadline);
        // The clock is read after the request was sent, so a deadline of the sending time plus
        // MeLimit has at most MeLimit left here. The comparison therefore needs no tolerance.
        EXPECT_LE(*request.deadline - std::chrono::steady_clock::now(), AuthRepository::MeLimit);
    }
    EXPECT_TRUE(controller->state().offline);
    EXPECT_TRUE(device.tokens->isLoggedIn());
}

TEST(AuthControllerTest, NothingStoredIsSignedOutWithoutAnyRequest)
{
    Device device;
    const std::shared_ptr<AuthController> controller = device.startSignedOut();
    EXPECT_FALSE(controller->state().user);
    // The start-up restore has already run to its end, so an empty list means that nothing was
    // asked, not that the request is still to come.
    EXPECT_TRUE(device.transport.requests().isEmpty());
}

TEST(AuthControllerTest, SessionValidityFollowsTheStoredTokens)
{
    // A missing access token makes the session invalid whatever the failure was, even with a
    // refresh token at hand. With an access token, only 401 and 403 count, and only when no
    // refresh token could renew it. Server errors, lost connections and unreadable answers say
    // nothing about the session, so they leave it valid.
    const struct
    {
        const char *name;
        bool accessToken;
        bool refreshToken;
        std::function<void()> failure;
        bool invalid;
    } cases[] = {
        {"no access token", false, true, [] { offline(); }, true},
        {"401 without refresh token", true, false,
         [] { throw HttpException(401, QStringLiteral("x")); }, true},
        {"403 without refresh token", true, false,
         [] { throw HttpException(403, QStringLiteral("x")); }, true},
        {"401 with refresh token", true, true,
         [] { throw HttpException(401, QStringLiteral("x")); }, false},
        {"server error", true, false, [] { throw HttpException(500, QStringLiteral("x")); }, false},
        {"no connection", true, false, [] { offline(); }, false},
        {"bad answer", true, false, [] { throw AppException(QStringLiteral("x")); }, false},
    };
    for (const auto &c : cases) {
        Device device;
        device.tokens->save(c.accessToken ? QStringLiteral("a") : QString(), 1,
                            c.refreshToken ? QStringLiteral("r") : QString());
        // The repository judges an exception_ptr, so the failure of the row is thrown and caught
        // once to obtain one that carries its real type.
        std::exception_ptr error;
        try {
            c.failure();
        } catch (...) {
            error = std::current_exception();
        }
        EXPECT_EQ(device.repository->isSessionInvalid(error), c.invalid) << c.name;
    }
}

TEST(AuthControllerTest, RevalidationFinishingDuringSignInIsDropped)
{
    Device device;
    device.storeSession(userOf("old", "t1"));
    QSemaphore gate;
    device.server = [&gate](const HttpRequest &request) {
        if (request.path == QStringLiteral("/auth/login"))
            return tokensAnswer("access-new");
        // Only the revalidation carries the old token, so only it is held. The login gets
        // "access-new", and its own "/users/me" passes the gate and answers with the user "new".
        if (request.header("Authorization") == "Bearer access-old") {
            gate.acquire();
            return userAnswer(userOf("old", "t1"));
        }
        return userAnswer(userOf("new", "t2"));
    };
    const std::shared_ptr<AuthController> controller = device.start();
    const QFuture<void> revalidation = controller->revalidate(); // held at the server
    // Signing in before the request has reached the server would not overlap the two. The count of
    // one also shows that the start-up revalidation did not send a second request.
    ASSERT_TRUE(waitUntil(
        [&] { return device.transport.requestsTo(QStringLiteral("/users/me")).size() == 1; }));
    QFuture<void> signedIn = controller->login(QStringLiteral("a@toko.id"), QStringLiteral("pw"));
    const bool signedInInTime = waitUntil([&] { return signedIn.isFinished(); });
    // Released before the result is asserted. A failing ASSERT leaves the test at once, and the
    // worker still blocked at the gate would keep the device's destructor waiting.
    gate.release();
    ASSERT_TRUE(signedInInTime);
    EXPECT_EQ(controller->state().user, userOf("new", "t2"));
    ASSERT_TRUE(waitUntil([&] { return revalidation.isFinished(); }));
    // The same check as before the wait, now that the late answer for "old" has been handled: it
    // must not replace the user who signed in meanwhile.
    EXPECT_EQ(controller->state().user, userOf("new", "t2"));
}

TEST(AuthControllerTest, SignInLeavesTheDemoFirstAndCountsOnlySuccesses)
{
    Device device;
    device.demo->enter(DemoPackage::Pro);
    // Stays empty if the login request never arrives, so comparing it with false proves both that
    // the server was asked and that the demo preference was already off by then.
    std::optional<bool> demoAtLogin;
    bool refuse = true;
    device.server = [&](const HttpRequest &request) {
        if (request.path == QStringLiteral("/auth/login")) {
            demoAtLogin = device.prefs->getBool(StorageKey::DemoMode);
            if (refuse)
                return jsonResponse(401, Json::object());
            return tokensAnswer("access-new");
        }
        return userAnswer(userOf("u1", "t1"));
    };
    const std::shared_ptr<AuthController> controller = device.startSignedOut();

    QFuture<void> failed = controller->login(QStringLiteral("a@toko.id"), QStringLiteral("x"));
    ASSERT_TRUE(waitUntil([&] { return failed.isFinished(); }));
    EXPECT_EQ(demoAtLogin, false);
    // The sign-in was refused, yet the demo is gone: it is left before the request and is not
    // restored on failure.
    EXPECT_FALSE(device.prefs->contains(StorageKey::DemoPackage));
    EXPECT_FALSE(device.demo->state());
    EXPECT_TRUE(controller->state().error);
    EXPECT_FALSE(controller->state().user);
    EXPECT_EQ(controller->state().interactiveLogins, 0);
    EXPECT_FALSE(device.steps.contains(QStringLiteral("seed")));

    refuse = false;
    QFuture<void> signedIn = controller->login(QStringLiteral("a@toko.id"), QStringLiteral("pw"));
    ASSERT_TRUE(waitUntil([&] { return signedIn.isFinished(); }));
    EXPECT_FALSE(controller->state().error);
    EXPECT_EQ(controller->state().user, userOf("u1", "t1"));
    EXPECT_EQ(controller->state().interactiveLogins, 1);
    // The log covers both attempts, so a single "seed" means that the refused one did not reload
    // the start-up data.
    EXPECT_EQ(device.steps, QStringList{QStringLiteral("seed")});
    // The sign-in's own "/users/me" has only the client's limits.
    EXPECT_FALSE(device.transport.requestsTo(QStringLiteral("/users/me")).last().deadline);
    EXPECT_EQ(device.tokens->uid(), QStringLiteral("u1"));
    EXPECT_EQ(device.cache->user(), userOf("u1", "t1"));
}

// The login and the user request both succeed here, and only the last step, the reload, fails. No
// user is published and no sign-in is counted, although the new session has been stored by then.
TEST(AuthControllerTest, FailedStartupReloadFailsTheSignIn)
{
    Device device;
    device.hooks.refreshStartupData = [] {
        QPromise<void> failed;
        failed.start();
        failed.setException(std::make_exception_ptr(AppException(QStringLiteral("seed"))));
        failed.finish();
        return failed.future();
    };
    device.server = [](const HttpRequest &request) {
        if (request.path == QStringLiteral("/auth/login"))
            return tokensAnswer("access-new");
        return userAnswer(userOf("u1", "t1"));
    };
    const std::shared_ptr<AuthController> controller = device.start();
    QFuture<void> signedIn = controller->login(QStringLiteral("a@toko.id"), QStringLiteral("pw"));
    ASSERT_TRUE(waitUntil([&] { return signedIn.isFinished(); }));
    EXPECT_TRUE(controller->state().error);
    EXPECT_FALSE(controller->state().user);
    EXPECT_EQ(controller->state().interactiveLogins, 0);
    EXPECT_TRUE(device.tokens->isLoggedIn()); // what was stored stays
}

TEST(AuthControllerTest, DemoPackageComesFromBothPreferences)
{
    // The mode decides whether there is a demo, and the package only which one. A mode of true
    // without a package gives Lite, while "pro" with the mode false or unset gives no demo.
    const struct
    {
        std::optional<bool> mode;
        std::optional<QString> package;
        std::optional<DemoPackage> expected;
    } cases[] = {
        {true, std::nullopt, DemoPackage::Lite},
        {true, QStringLiteral("pro"), DemoPackage::Pro},
        {true, QStringLiteral("lite"), DemoPackage::Lite},
        {false, QStringLiteral("pro"), std::nullopt},
        {std::nullopt, QStringLiteral("pro"), std::nullopt},
    };
    for (const auto &c : cases) {
        auto prefs = std::make_shared<MemoryPreferences>();
        // Values are written only when the row has them, so a preference that was never set is
        // tested apart from one that was stored as false.
        if (c.mode)
            prefs->setBool(StorageKey::DemoMode, *c.mode);
        if (c.package)
            prefs->setString(StorageKey::DemoPackage, *c.package);
        EXPECT_EQ(DemoModeController(prefs).state(), c.expected);
    }
}

TEST(AuthControllerTest, UnsettledLoyaltyCheckoutStopsTheSignOut)
{
    Device device;
    const DirectusUser owner = userOf("u1", "t1");
    device.storeSession(owner);
    device.server = [owner](const HttpRequest &) { return userAnswer(owner); };
    const std::shared_ptr<AuthController> controller = device.startAndConfirm();
    // Changed only after the user is confirmed, so the sign-out is the one action that meets the
    // open checkout.
    device.loyaltySettled = false;
    QFuture<void> signedOut = controller->logout();
    ASSERT_TRUE(waitUntil([&] { return signedOut.isFinished(); }));
    // Waiting on a failed future rethrows its exception. The caller learns of the refusal this
    // way, while the state keeps its user and is no longer loading.
    EXPECT_THROW(signedOut.waitForFinished(), LoyaltyPendingException);
    // The loyalty check comes first, so a refusal leaves the push registration, the server session
    // and the local data untouched.
    EXPECT_EQ(device.steps, QStringList{QStringLiteral("loyalty")});
    EXPECT_EQ(controller->state().user, owner);
    EXPECT_FALSE(controller->state().loading);
    EXPECT_TRUE(device.tokens->isLoggedIn());
    EXPECT_EQ(device.cache->user(), owner);
}

TEST(AuthControllerTest, OfflineSignOutStillClearsEverythingInOrder)
{
    Device device;
    device.storeSession(userOf("u1", "t1"));
    device.demo->enter(DemoPackage::Lite);
    device.online = false;
    const std::shared_ptr<AuthController> controller = device.startAndConfirm();
    ASSERT_TRUE(controller->state().offline);
    QFuture<void> signedOut = controller->logout();
    ASSERT_TRUE(waitUntil([&] { return signedOut.isFinished(); }));
    signedOut.waitForFinished();
    // The server step fails offline and the wipe still follows, so a lost connection does not keep
    // anyone signed in on the device.
    EXPECT_EQ(device.steps, (QStringList{QStringLiteral("loyalty"), QStringLiteral("push"),
                                         QStringLiteral("server logout"), QStringLiteral("wipe")}));
    EXPECT_FALSE(controller->state().user);
    EXPECT_FALSE(controller->state().error);
    EXPECT_FALSE(controller->state().offline);
    EXPECT_FALSE(device.tokens->isLoggedIn());
    EXPECT_FALSE(device.cache->user());
    EXPECT_FALSE(device.demo->state());
}

TEST(AuthControllerTest, FailedSignOutStepKeepsThePreviousUserWithTheError)
{
    Device device;
    const DirectusUser owner = userOf("u1", "t1");
    device.storeSession(owner);
    device.server = [owner](const HttpRequest &) { return userAnswer(owner); };
    // The return type is spelled out because the body only throws. It would otherwise be deduced
    // as void, which does not fit a hook that returns a future.
    device.hooks.unregisterPush = []() -> QFuture<void> {
        throw AppException(QStringLiteral("push"));
    };
    const std::shared_ptr<AuthController> controller = device.startAndConfirm();
    QFuture<void> signedOut = controller->logout();
    ASSERT_TRUE(waitUntil([&] { return signedOut.isFinished(); }));
    EXPECT_EQ(controller->state().user, owner);
    EXPECT_TRUE(controller->state().error);
    EXPECT_TRUE(device.tokens->isLoggedIn());
}

TEST(AuthControllerTest, ChangingUserOrTenantDropsTheCart)
{
    // The cart belongs to the pair of user and tenant. Going from u1 in t1 to u1 in t2 counts as a
    // change just as going to u2 in t1 does, and one confirmation reports it once.
    const struct
    {
        const char *name;
        DirectusUser confirmed;
        int changes;
    } cases[] = {
        {"same user and tenant", userOf("u1", "t1"), 0},
        {"another user of the tenant", userOf("u2", "t1"), 1},
        {"same id in another tenant", userOf("u1", "t2"), 1},
    };
    for (const auto &c : cases) {
        Device device;
        device.storeSession(userOf("u1", "t1"));
        const DirectusUser confirmed = c.confirmed;
        device.server = [confirmed](const HttpRequest &) { return userAnswer(confirmed); };
        const std::shared_ptr<AuthController> controller = device.startAndConfirm();
        EXPECT_EQ(controller->state().user, c.confirmed) << c.name;
        EXPECT_EQ(device.accountChanges, c.changes) << c.name;
    }
}

TEST(AuthControllerTest, DemoStartReloadsStartupDataOnlyForLite)
{
    // Pro only wipes the local data, while Lite fills it with demo data and then reloads the
    // start-up data. The order within a row counts, since the lists are compared as a whole.
    const struct
    {
        DemoPackage package;
        QStringList steps;
    } cases[] = {
        {DemoPackage::Pro, {QStringLiteral("wipe")}},
        {DemoPackage::Lite, {QStringLiteral("demo seed"), QStringLiteral("seed")}},
    };
    for (const auto &c : cases) {
        Device device;
        device.server = demoServer;
        const std::shared_ptr<AuthController> controller = device.startSignedOut();
        QFuture<void> started = controller->loginDemo(c.package);
        ASSERT_TRUE(waitUntil([&] { return started.isFinished(); }));
        EXPECT_EQ(device.steps, c.steps);
        EXPECT_EQ(controller->state().user, userOf("demo-user", "t-demo"));
        EXPECT_FALSE(controller->state().error);
        EXPECT_EQ(controller->state().interactiveLogins, 0); // no backup offer after a demo
        EXPECT_EQ(device.demo->state(), c.package);
        // The event carries the package's label, while the login email below is built from its
        // name, so the two helpers are not interchangeable.
        EXPECT_EQ(device.events,
                  QStringList{QStringLiteral("demo_start ") + demoPackageLabel(c.package)});
        const Json login =
            requestJson(device.transport.requestsTo(QStringLiteral("/auth/login")).first());
        EXPECT_EQ(login.at("email").get<QString>(),
                  demoPackageName(c.package) + QStringLiteral("@demo.id"));
    }
}

TEST(AuthControllerTest, OfflineLiteDemoStartExplainsItselfWithTheConnectionCode)
{
    Device device;
    const std::shared_ptr<AuthController> controller = device.startSignedOut();
    QFuture<void> started = controller->loginDemo(DemoPackage::Lite);
    ASSERT_TRUE(waitUntil([&] { return started.isFinished(); }));
    const std::exception_ptr error = controller->state().error;
    ASSERT_TRUE(error);
    EXPECT_FALSE(controller->state().user);
    EXPECT_FALSE(device.demo->state());
    EXPECT_EQ(device.crashReports, 1);
    // The expected code is computed from an exception equal to the one the server script throws.
    // The message must therefore show the code of the cause, not one for the demo failure wrapped
    // around it.
    const QString code = errorCode(
        HttpException(HttpFailureKind::ConnectionError, QStringLiteral("Tidak ada koneksi.")));
    EXPECT_EQ(demoFailureMessage(error),
              QStringLiteral("Gagal memulai Demo Lite. Periksa koneksi lalu coba lagi. (kode: ")
                  + code + QStringLiteral(")"));
    try {
        // An exception_ptr can only be inspected by rethrowing it. An error of another type is not
        // caught here and fails the test.
        std::rethrow_exception(error);
    } catch (const DemoStartException &demo) {
        EXPECT_EQ(QString::fromUtf8(demo.what()),
                  QStringLiteral("DemoStartException(Lite): Tidak ada koneksi."));
    }
    // An error that is not a failed demo start has no text of its own here, which leaves the
    // wording to the caller.
    EXPECT_EQ(demoFailureMessage(std::make_exception_ptr(AppException(QStringLiteral("x")))),
              std::nullopt);
}

TEST(AuthControllerTest, DemoEndClearsTheDataThenSignsOut)
{
    const struct
    {
        DemoPackage package;
        QString localStep;
    } cases[] = {
        {DemoPackage::Pro, QStringLiteral("wipe")},
        {DemoPackage::Lite, QStringLiteral("demo clear")},
    };
    for (const auto &c : cases) {
        Device device;
        device.server = demoServer;
        const std::shared_ptr<AuthController> controller = device.startSignedOut();
        QFuture<void> started = controller->loginDemo(c.package);
        ASSERT_TRUE(waitUntil([&] { return started.isFinished(); }));
        // Drops the steps of the demo start, so the comparison below sees only those of its end.
        device.steps.clear();
        QFuture<void> ended = controller->exitDemo();
        ASSERT_TRUE(waitUntil([&] { return ended.isFinished(); }));
        ended.waitForFinished();
        // The local data goes first, then the push registration and the server session. Unlike a
        // normal sign-out, there is no loyalty check, and for Lite the demo data is cleared in
        // place of the wipe.
        EXPECT_EQ(device.steps, (QStringList{c.localStep, QStringLiteral("push"),
                                             QStringLiteral("server logout")}));
        EXPECT_FALSE(controller->state().user);
        EXPECT_FALSE(device.demo->state());
        EXPECT_FALSE(device.tokens->isLoggedIn());
    }
}

TEST(AuthControllerTest, FailedDemoEndKeepsTheDemoUserAndTellsTheCaller)
{
    Device device;
    device.server = demoServer;
    const std::shared_ptr<AuthController> controller = device.startSignedOut();
    QFuture<void> started = controller->loginDemo(DemoPackage::Lite);
    ASSERT_TRUE(waitUntil([&] { return started.isFinished(); }));
    // Clearing is the first step of the demo's end, so its failure comes before anything was
    // signed out. User, demo package and tokens all stay, and the demo can be ended again.
    device.clearSucceeds = false;
    QFuture<void> ended = controller->exitDemo();
    ASSERT_TRUE(waitUntil([&] { return ended.isFinished(); }));
    EXPECT_THROW(ended.waitForFinished(), AppException);
    EXPECT_EQ(controller->state().user, userOf("demo-user", "t-demo"));
    EXPECT_EQ(device.demo->state(), DemoPackage::Lite);
    EXPECT_TRUE(device.tokens->isLoggedIn());
}

TEST(AuthControllerTest, AnswersArrivingAfterSignOutBeganSaveNothing)
{
    const struct
    {
        const char *name;
        // The request the server holds until the sign-out is over.
        const char *heldPath;
    } cases[] = {
        {"a token refresh", "/auth/refresh"},
        {"a /users/me answer", "/users/me"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Device device;
        const DirectusUser owner = userOf("u1", "t1");
        device.storeSession(owner, "u1");
        QSemaphore gate;
        const QString held = QString::fromLatin1(c.heldPath);
        // In the refresh case the start-up "/users/me" with "access-old" gets a 401, which leads
        // to the refresh that is then held, and "access-late" is the answer that must not be
        // stored. In the other case "/users/me" itself is held, and the late answer is a valid
        // user who must not be cached again.
        device.server = [&gate, held, owner](const HttpRequest &request) {
            if (request.path == held)
                gate.acquire();
            if (request.path == QStringLiteral("/auth/refresh"))
                return tokensAnswer("access-late");
            // The stored access token has expired when a refresh is what the server holds.
            if (held == QStringLiteral("/auth/refresh")
                && request.header("Authorization") == "Bearer access-old")
                return jsonResponse(401, Json::object());
            return userAnswer(owner);
        };
        const std::shared_ptr<AuthController> controller = device.start();
        ASSERT_TRUE(waitUntil([&] { return !device.transport.requestsTo(held).isEmpty(); }));

        QFuture<void> signedOut = controller->logout();
        // The sign-out has to finish while the request is still held, so it may not wait for the
        // answer. The outcome is kept and asserted only after the gate is open, because the device
        // could not be destroyed with a worker blocked.
        const bool signedOutInTime = waitUntil([&] { return signedOut.isFinished(); });
        gate.release();
        ASSERT_TRUE(signedOutInTime);
        device.pool.waitForDone(); // the late answer has been handled

        EXPECT_FALSE(controller->state().user);
        EXPECT_EQ(device.tokens->accessToken(), std::nullopt);
        EXPECT_EQ(device.tokens->refreshToken(), std::nullopt);
        EXPECT_EQ(device.tokens->uid(), std::nullopt);
        EXPECT_FALSE(device.prefs->contains(StorageKey::CachedUser));
    }
}

TEST(AuthControllerTest, ARebuildKeepsTheOfflineFlagAndTheSignInCount)
{
    Device device;
    // Reads the online flag itself, because the shared handler applies it only to the sign-out.
    // One script can then serve the sign-in and later the failed check.
    device.server = [&device](const HttpRequest &request) {
        if (!device.online)
            offline();
        if (request.path == QStringLiteral("/auth/login"))
            return tokensAnswer("access-new");
        return userAnswer(userOf("u1", "t1"));
    };
    ProviderContainer container;
    container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, device.prefs);
    container.overrideWithValue(authRepositoryProvider, device.repository);
    container.overrideWithValue<std::function<QFuture<void>()>>(refreshStartupDataProvider,
                                                                [] { return done(); });
    std::shared_ptr<AuthController> controller = authController(container);
    ASSERT_TRUE(waitUntil([&] { return container.read(bootstrappedProvider); }));
    // Lets the start-up work end before the sign-in, so the two do not overlap. This controller
    // comes from the providers and not from Device::start(), hence the wait on the global pool.
    QThreadPool::globalInstance()->waitForDone();
    QFuture<void> signedIn = controller->login(QStringLiteral("a@toko.id"), QStringLiteral("pw"));
    ASSERT_TRUE(waitUntil([&] { return signedIn.isFinished(); }));
    device.online = false;
    QFuture<void> checked = controller->revalidate();
    ASSERT_TRUE(waitUntil([&] { return checked.isFinished(); }));
    // Both values must differ from those of a fresh controller before the rebuild, or keeping them
    // could not be told from starting over.
    ASSERT_TRUE(container.read(offlineSessionProvider));
    ASSERT_EQ(container.read(interactiveLoginSignalProvider), 1);

    container.invalidate(authControllerProvider);

    // The old controller is still held here, so a new one cannot reuse its address and the
    // comparison does prove a rebuild.
    EXPECT_NE(authController(container), controller);
    EXPECT_TRUE(container.read(offlineSessionProvider));
    EXPECT_EQ(container.read(interactiveLoginSignalProvider), 1);
    // The rebuilt controller has start-up work of its own on the global pool, and the device's
    // destructor waits only for the device's pool. Waiting here ends that work while the stores
    // and the transport still exist.
    QThreadPool::globalInstance()->waitForDone();
}

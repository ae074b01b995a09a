// Every route a user can reach, opened in the running application over a fresh database: for each
// role that may open it, in lite and pro, at phone and desktop size.

#include "ui/app/brindo_app.h"
#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/router/route_not_found_page.h"
#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/shell_services.h"
#include "application/core/providers/keep_alive.h"
#include "foundation/storage/memory_secure_storage.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "data/remote/cloud_settings.h"
#include "data/remote/session_cache.h"
#include "data/remote/token_store.h"
#include "ui/account/account_page.h"
#include "ui/auth/login_page.h"
#include "ui/onboarding/intro_language_page.h"
#include "ui/onboarding/onboarding_carousel_page.h"
#include "support/signed_in_fixture.h"

#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// visit() compares with this exact size to decide whether a route is pushed or replaces the page.
const QSize kPhone(390, 844);
const QSize kDesktop(1280, 800);
// An upper limit for each wait, not a fixed delay: the waits end as soon as their condition holds.
constexpr int kSettleMs = 10000;

// The application as it starts on a fresh installation: one empty store, filled by the
// default-data seed, and a cloud that cannot be reached.
class FreshApp : public SignedInContainer
{
public:
    // Call this before start(). The fixtures add their sign-in, mode and preferences in between,
    // so that the application finds them when it is built.
    void setUpFresh()
    {
        setUp();
        // The seed writes into the store the pages read, as on a first start.
        container.overrideWith<std::shared_ptr<SeedService>>(
            seedServiceProvider, [](ProviderRef &ref) {
                const std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
                // The service is built from *db and not from the shared pointer, so the pointer is
                // handed along to keep the database alive as long as the service.
                return keepingAlive(std::make_unique<SeedService>(*db), db);
            });
        container.overrideWithValue<std::shared_ptr<SecureStorage>>(
            secureStorageProvider, std::make_shared<MemorySecureStorage>());
        // A closed local port: every cloud call fails at once, as when offline.
        CloudSettings cloud = CloudSettings::fromBuild();
        cloud.baseUrl = QStringLiteral("http://127.0.0.1:9");
        cloud.selfOrderUrl = cloud.baseUrl;
        container.overrideWithValue(cloudSettingsProvider, cloud);
        container.overrideWithValue<std::function<void()>>(alertSoundProvider, [] {});
        // A request to close the application does nothing, so the test process goes on.
        container.overrideWithValue<std::function<void(QWidget *)>>(closeApplicationProvider,
                                                                    [](QWidget *) {});
        // Answers false without opening a dialog. The future is already finished when it is
        // returned, so nobody has to click. The result must be added before finish(), and a
        // promise destroyed unfinished would cancel its future.
        container.overrideWithValue<ExitBackupDialog>(exitBackupDialogProvider, [](QWidget *) {
            QPromise<bool> no;
            no.start();
            no.addResult(false);
            no.finish();
            return no.future();
        });
    }

    void start(QSize size)
    {
        // router() needs only the container, but page() reads through this window and must not be
        // called before start() or after stop().
        app = std::make_unique<BrindoApp>(container);
        app->resize(size);
        app->show();
    }

    // Closes the window, then lets the work it started finish before the container goes.
    void stop()
    {
        // The order matters: without the window no page starts new work, then the running workers
        // end, and last the deletions and events they left behind are delivered. The
        // DeferredDelete pass is explicit because processEvents() does not deliver those events
        // outside a running event loop. A second call finds no window and does no harm, which
        // EntryRouteTest relies on.
        app.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    AppRouter &router() { return *container.read(routerProvider); }
    // A plain pointer that dies with the page; callers that wait or navigate afterwards keep it in
    // a QPointer.
    QWidget *page() const { return app->routerView()->currentPage(); }

    std::unique_ptr<BrindoApp> app;
};

// The first loading mark showing in the page, or null.
QWidget *busyMark(const QWidget *page)
{
    // Both kinds of mark are gathered into one list, loading marks ahead of skeletons, and the
    // first visible one is returned.
    QList<QWidget *> marks;
    for (BdLoading *mark : page->findChildren<BdLoading *>())
        marks << mark;
    for (BdSkeleton *mark : page->findChildren<BdSkeleton *>())
        marks << mark;
    for (QWidget *mark : marks) {
        // isVisible() is also false when a parent is hidden, so a mark in a part of the page that
        // is not on show does not count as busy.
        if (mark->isVisible())
            return mark;
    }
    return nullptr;
}

bool showsBusy(const QWidget *page)
{
    return busyMark(page) != nullptr;
}

// Where a widget sits: its class and object names up to the page.
std::string pathOf(const QWidget *widget, const QWidget *page)
{
    // Prepending while climbing puts the outermost widget first, and the page itself is left out.
    // A nameless loading mark inside a widget named "list" reads "QWidget#list > BdLoading#".
    QStringList parts;
    for (const QWidget *w = widget; w && w != page; w = w->parentWidget())
        parts.prepend(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#')
                      + w->objectName());
    return parts.join(QStringLiteral(" > ")).toStdString();
}

// True once no worker runs and the page shows no loading mark.
bool settles(const QPointer<QWidget> &page)
{
    // All conditions must hold at the same check: a worker may have ended while its result still
    // waits in the event loop, and then the loading mark is still up. The QPointer is taken by
    // reference so that a page destroyed meanwhile reads as null; the wait then runs to its limit
    // and returns false instead of touching freed memory.
    return QTest::qWaitFor(
        [&page] {
            return page && QThreadPool::globalInstance()->activeThreadCount() == 0
                   && !showsBusy(page);
        },
        kSettleMs);
}

bool isStandIn(QWidget *page)
{
    return qobject_cast<RouteNotFoundPage *>(page) || page->findChild<RouteNotFoundPage *>();
}

QString titleOf(QWidget *page)
{
    auto *shell = qobject_cast<AppShell *>(page);
    if (!shell)
        shell = page->findChild<AppShell *>();
    // A page without a shell gives an empty title, which visit() reports as a failure.
    return shell ? shell->options().title : QString();
}

// One run of the application, used by both RouteSmokeTest and SignOutAfterVisitsTest.
struct Visit
{
    const char *name;
    StaffRole role;
    AppMode mode;
    QSize size;
    // The tenant's record cannot be fetched and none is stored: a staff member's first start
    // without a connection.
    bool offline = false;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const Visit &visit, std::ostream *out)
{
    *out << visit.name;
}

class RouteSmokeTest : public ::testing::TestWithParam<Visit>, public FreshApp
{
protected:
    void SetUp() override
    {
        setUpFresh();
        const Visit &visit = GetParam();
        // Any role other than cashier or admin signs in as owner.
        signIn(visit.role == StaffRole::Kasir   ? kShellRoles.kasir
               : visit.role == StaffRole::Admin ? kShellRoles.admin
                                                : kShellRoles.owner);
        setMode(visit.mode);
        // The tenant's record as the cloud last gave it: its package is the mode.
        SubscriptionInfo record;
        record.package =
            visit.mode == AppMode::Pro ? QStringLiteral("Pro") : QStringLiteral("Lite");
        // The lambda outlives SetUp(), so it holds the record and the flag by value.
        container.overrideWithValue<SubscriptionFetcher>(
            subscriptionFetcherProvider, [record, offline = visit.offline](const QString &) {
                // A failed fetch is an exception, which is not the same as an empty optional.
                if (offline)
                    throw std::runtime_error("tidak tersambung");
                return std::optional<SubscriptionInfo>(record);
            });
        enableAll();
        // Started last, so that the role, mode, record and switches set above are there when the
        // first page is built.
        start(visit.size);
    }
    void TearDown() override { stop(); }

    // Opens the route as a user of this size does (pushed over home from a phone hub, in place
    // of the page from a desktop sidebar), checks it and leaves it; the page must be gone after.
    void visit(const QString &path)
    {
        SCOPED_TRACE(path.toStdString());
        const bool phone = GetParam().size == kPhone;
        // Every visit begins at home, so a pushed page always has the same page beneath it and
        // nothing carries over from the route before.
        router().go(QString::fromLatin1(AppRoutes::Home));
        ASSERT_TRUE(settles(page()));
        const bool push = phone && path != QLatin1String(AppRoutes::Home);
        if (push)
            router().push(path);
        else
            router().go(path);
        // A redirect would leave the router at another location, and the checks below would then
        // judge the wrong page.
        ASSERT_EQ(router().location(), path);

        const QPointer<QWidget> shown(page());
        ASSERT_TRUE(shown);
        // On failure the message gives the place of the loading mark still showing; without one, a
        // running worker is named as the cause.
        EXPECT_TRUE(settles(shown)) << "still loading: "
                                    << (shown && busyMark(shown) ? pathOf(busyMark(shown), shown)
                                                                 : std::string("a worker runs"));
        // Checked again because the page may have been destroyed while it settled, and the next
        // lines dereference it.
        ASSERT_TRUE(shown);
        EXPECT_FALSE(isStandIn(shown)) << "stand-in page";
        EXPECT_FALSE(titleOf(shown).isEmpty()) << "no title";

        // The page can only be torn down if another takes its place: a pushed one is popped,
        // others give way to home, and home itself gives way to the settings page, since going
        // home from home would not leave it.
        if (push)
            router().pop();
        else if (path == QLatin1String(AppRoutes::Home))
            router().go(QStringLiteral("/settingsPage"));
        else
            router().go(QString::fromLatin1(AppRoutes::Home));
        // The pointer turns null only when the widget is really destroyed, so a page that is
        // merely hidden or still held by something fails here after the limit.
        EXPECT_TRUE(QTest::qWaitFor([&shown] { return shown.isNull(); }, kSettleMs))
            << "page not torn down";
    }
};

} // namespace

TEST_P(RouteSmokeTest, EveryRouteOfTheRoleOpensAndCloses)
{
    // Start-up reaches home through the event loop, so the routes are opened only once it has
    // arrived there.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return router().location() == QLatin1String(AppRoutes::Home); }, kSettleMs));
    int opened = 0;
    for (const AppRoute &route : AppRoutes::all()) {
        // Skips routes outside the shell, those the role may not open, and those the redirect
        // rules would turn away in the present state. The snapshot is read anew for each route, as
        // a visit may change that state.
        if (!route.inShell || !roleAllows(GetParam().role, route.path)
            || redirectFor(readRedirectSnapshot(container), route.path))
            continue;
        visit(route.path);
        // A failed ASSERT inside visit() returns from visit() alone; without this check the loop
        // would go on with the next route.
        if (HasFatalFailure())
            return;
        ++opened;
    }
    // Guards against a run that passes because the filters above skipped every route.
    EXPECT_GT(opened, 0);
}

// Three roles, two modes and two sizes make twelve runs, and four more cover admin and cashier in
// pro without a connection. The names become part of the test names, so they must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Roles, RouteSmokeTest,
    ::testing::Values(
        Visit{"OwnerLitePhone", StaffRole::Owner, AppMode::Lite, kPhone},
        Visit{"OwnerLiteDesktop", StaffRole::Owner, AppMode::Lite, kDesktop},
        Visit{"OwnerProPhone", StaffRole::Owner, AppMode::Pro, kPhone},
        Visit{"OwnerProDesktop", StaffRole::Owner, AppMode::Pro, kDesktop},
        Visit{"AdminLitePhone", StaffRole::Admin, AppMode::Lite, kPhone},
        Visit{"AdminLiteDesktop", StaffRole::Admin, AppMode::Lite, kDesktop},
        Visit{"AdminProPhone", StaffRole::Admin, AppMode::Pro, kPhone},
        Visit{"AdminProDesktop", StaffRole::Admin, AppMode::Pro, kDesktop},
        Visit{"KasirLitePhone", StaffRole::Kasir, AppMode::Lite, kPhone},
        Visit{"KasirLiteDesktop", StaffRole::Kasir, AppMode::Lite, kDesktop},
        Visit{"KasirProPhone", StaffRole::Kasir, AppMode::Pro, kPhone},
        Visit{"KasirProDesktop", StaffRole::Kasir, AppMode::Pro, kDesktop},
        Visit{"AdminProOfflinePhone", StaffRole::Admin, AppMode::Pro, kPhone, true},
        Visit{"AdminProOfflineDesktop", StaffRole::Admin, AppMode::Pro, kDesktop, true},
        Visit{"KasirProOfflinePhone", StaffRole::Kasir, AppMode::Pro, kPhone, true},
        Visit{"KasirProOfflineDesktop", StaffRole::Kasir, AppMode::Pro, kDesktop, true}),
    [](const ::testing::TestParamInfo<Visit> &info) { return std::string(info.param.name); });

// Before sign-in the entry routes fill the window on their own.
struct EntryCase
{
    const char *name;
    // When false, the stored language is removed before the application starts.
    bool hasLanguage;
    bool returning;
    const char *location;
    // Receives the current page. The lambdas below return the cast pointer, which converts to
    // false when the page is of another type.
    std::function<bool(QWidget *)> isExpectedPage;
};

class EntryRouteTest : public ::testing::TestWithParam<EntryCase>, public FreshApp
{
protected:
    void SetUp() override
    {
        setUpFresh();
        // Restored, but with nobody signed in.
        session->set({{}, true});
        // The key is removed rather than emptied, so the application finds no language at all.
        if (!GetParam().hasLanguage)
            prefs->remove(QStringLiteral("app_locale"));
        prefs->setBool(QStringLiteral("is_returning_user"), GetParam().returning);
    }
    void TearDown() override { stop(); }
};

TEST_P(EntryRouteTest, OpensItsOwnPageAtBothSizes)
{
    const EntryCase &entry = GetParam();
    // Both sizes start over the same container and preferences, so the second start also shows
    // that opening and closing the first left the entry route unchanged.
    for (const QSize size : {kPhone, kDesktop}) {
        SCOPED_TRACE(size.width());
        start(size);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return router().location() == QLatin1String(entry.location); }, kSettleMs));
        const QPointer<QWidget> shown(page());
        ASSERT_TRUE(settles(shown));
        EXPECT_FALSE(isStandIn(shown));
        EXPECT_TRUE(entry.isExpectedPage(shown));
        // Stopping inside the loop destroys the first window before the next is built and lets the
        // line below check that the page went with it.
        stop();
        EXPECT_TRUE(shown.isNull());
    }
}

// The cases follow the order of first use: without a language the language page opens, with a
// language but no earlier use the carousel, and with both the sign-in page.
INSTANTIATE_TEST_SUITE_P(
    FirstRun, EntryRouteTest,
    ::testing::Values(EntryCase{"NoLanguage", false, false, "/introLanguage",
                                [](QWidget *p) { return qobject_cast<IntroLanguagePage *>(p); }},
                      EntryCase{
                          "NewUser", true, false, "/onboardingPage",
                          [](QWidget *p) { return qobject_cast<OnboardingCarouselPage *>(p); }},
                      EntryCase{"ReturningUser", true, true, "/loginPage",
                                [](QWidget *p) { return qobject_cast<LoginPage *>(p); }}),
    [](const ::testing::TestParamInfo<EntryCase> &info) { return std::string(info.param.name); });

// A pro user who went through the pages they use signs out with "Keluar" on the account page: the
// application lands on the sign-in page and keeps running once everything the pages started has
// ended.
class SignOutAfterVisitsTest : public ::testing::TestWithParam<Visit>, public FreshApp
{
protected:
    void SetUp() override
    {
        setUpFresh();
        const Visit &visit = GetParam();
        const QString role = visit.role == StaffRole::Kasir ? kShellRoles.kasir : kShellRoles.owner;
        SubscriptionInfo record;
        // Pro for every visit here; SetUp() does not read the visit's own mode.
        record.package = QStringLiteral("Pro");
        container.overrideWithValue<SubscriptionFetcher>(
            subscriptionFetcherProvider,
            [record](const QString &) { return std::optional<SubscriptionInfo>(record); });
        // The application's own session over a stored sign-in; its cloud cannot be reached.
        container.overrideWith<std::shared_ptr<AuthSessionNotifier>>(
            authControllerProvider, [](ProviderRef &ref) {
                // Runs the provider's own build function inside an override. The result comes as
                // std::any, so the cast must name exactly the type the provider holds or it
                // throws.
                return std::any_cast<std::shared_ptr<AuthSessionNotifier>>(
                    authControllerProvider.build(ref));
            });
        // The user and the tokens have to be stored before start(), because the session is
        // restored from them.
        container.read(sessionCacheProvider)->saveUser(user(role));
        container.read(tokenStoreProvider)
            ->save(QStringLiteral("access"), 4102444800000, QStringLiteral("refresh"),
                   QStringLiteral("u-1"));
        container.overrideWith<AppMode>(appModeProvider, [](ProviderRef &ref) {
            // The mode is worked out by the provider's own build function instead of being set, so
            // the test asserts that it is Pro before it visits a page.
            return std::any_cast<AppMode>(appModeProvider.build(ref));
        });
        enableAll();
        start(visit.size);
    }
    void TearDown() override { stop(); }

    void open(const QString &path)
    {
        SCOPED_TRACE(path.toStdString());
        // Unlike RouteSmokeTest, this replaces the page at phone size too.
        router().go(path);
        const QPointer<QWidget> shown(page());
        ASSERT_TRUE(settles(shown));
    }
};

TEST_P(SignOutAfterVisitsTest, KeluarEndsOnTheSignInPageAndTheApplicationKeepsRunning)
{
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return router().location() == QLatin1String(AppRoutes::Home); }, kSettleMs));
    ASSERT_EQ(container.read(appModeProvider), AppMode::Pro);
    // The account page has to stay last, because the sign-out button is looked for on the page the
    // loop ends on.
    for (const char *path :
         {"/homePage", "/pOSPage", "/operationsPage", "/managePage", "/productPage", "/stockPage",
          "/transactionsPage", "/reportPage", "/diningTablesPage", "/selfOrderInboxPage",
          "/syncStatusPage", "/settingsPage", "/accountPage"}) {
        if (!roleAllows(GetParam().role, QString::fromLatin1(path)))
            continue;
        open(QString::fromLatin1(path));
        if (HasFatalFailure())
            return;
    }
    ASSERT_EQ(router().location(), QStringLiteral("/accountPage"));

    QPointer<BdButton> keluar;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The page is searched again at each check, as the button may appear late or be
            // rebuilt, and hidden buttons of the same name are passed over.
            for (BdButton *button :
                 page()->findChildren<BdButton *>(QStringLiteral("accountSignOut"))) {
                if (button->isVisible())
                    keluar = button;
            }
            return !keluar.isNull();
        },
        kSettleMs));
    keluar->click();
    BdConfirmDialog *confirm = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked for under the whole window and not under the page, and polled because the
            // dialog opens only after the click has been handled.
            confirm = app->findChild<BdConfirmDialog *>();
            return confirm && confirm->isVisible();
        },
        kSettleMs));
    confirm->confirmButton()->click();

    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return router().location() == QLatin1String(AppRoutes::Login); }, kSettleMs));
    const QPointer<QWidget> login(page());
    // Settling also waits for workers the visited pages left running, so a late result that breaks
    // something shows up within this test.
    EXPECT_TRUE(settles(login));
    EXPECT_FALSE(container.read(signedInUserProvider).has_value());
    // Searched in the whole window, as the account page has already been replaced.
    EXPECT_EQ(app->findChild<QWidget *>(QString::fromLatin1(AccountPage::overlayName)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Pro, SignOutAfterVisitsTest,
    ::testing::Values(Visit{"OwnerPhone", StaffRole::Owner, AppMode::Pro, kPhone},
                      Visit{"OwnerDesktop", StaffRole::Owner, AppMode::Pro, kDesktop},
                      Visit{"KasirPhone", StaffRole::Kasir, AppMode::Pro, kPhone},
                      Visit{"KasirDesktop", StaffRole::Kasir, AppMode::Pro, kDesktop}),
    [](const ::testing::TestParamInfo<Visit> &info) { return std::string(info.param.name); });

// No route is left to a stand-in: start-up registers a page of its own for each.
TEST(AppPagesTest, EveryRouteHasAPageOfItsOwn)
{
    // A bare container without sign-in, mode or test database: the registry has to be complete
    // without them.
    ProviderContainer container;
    const std::shared_ptr<RoutePageRegistry> pages = container.read(routePageRegistryProvider);
    for (const AppRoute &route : AppRoutes::all())
        EXPECT_TRUE(pages->pageFor(route.path)) << route.path.toStdString();
}

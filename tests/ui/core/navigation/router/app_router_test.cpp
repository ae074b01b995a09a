/*
 * Drives the router through a provider container with in-memory preferences and with a session and
 * module switches that the tests set directly. Calls such as go and push are checked straight
 * after they return, while a change of session or language reaches the router later and has to be
 * waited for. The redirect decides where both end up. The view test adds a page registry and a
 * shell builder to see which widget each location produces, and whether it sits inside the shell.
 */
#include "ui/core/navigation/router/app_router.h"

#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/router/route_not_found_page.h"
#include "ui/core/navigation/router/route_page_registry.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "application/settings/feature_flags.h"
#include "application/common/locale_controller.h"
#include "support/wait.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Both sides use these ids: the container serves them through roleIdsProvider and signIn puts one
// in the user, so a session's role is recognised only while the two agree.
const RoleIds kRoles{QStringLiteral("r-owner"), QStringLiteral("r-admin"),
                     QStringLiteral("r-kasir")};

DirectusUser member(const QString &roleId)
{
    return {QStringLiteral("u-1"), {}, {}, {}, QStringLiteral("t-1"), roleId};
}

// A router over a container whose session, language and module switches the test drives. The
// installation has a language and needs no onboarding unless a test says otherwise.
class AppRouterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prefs->setString(QStringLiteral("app_locale"), QStringLiteral("id"));
        prefs->setBool(QStringLiteral("is_returning_user"), true);
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        container.overrideWithValue(authControllerProvider, session);
        container.overrideWithValue(roleIdsProvider, kRoles);
        // Answers at once with no subscription, so no test depends on a server.
        container.overrideWithValue<SubscriptionFetcher>(
            subscriptionFetcherProvider,
            [](const QString &) { return std::optional<SubscriptionInfo>(); });
        container.overrideWithValue(featureFlagsProvider, flags);
    }

    AppRouter &router() { return *container.read(routerProvider); }

    // The second field, true, marks the session as restored. While it is false the router stays at
    // "/" whatever it is asked to open.
    void signIn(const QString &roleId = kRoles.owner) { session->set({member(roleId), true}); }

    // Changes reach the router after the current event.
    bool waitFor(const char *location)
    {
        return waitUntil([&] { return router().location() == QLatin1String(location); });
    }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    // Starts restored but without a user, which is the signed-out state.
    std::shared_ptr<AuthSessionNotifier> session =
        std::make_shared<AuthSessionNotifier>(AuthSessionState{{}, true});
    std::shared_ptr<FeatureFlagsNotifier> flags = std::make_shared<FeatureFlagsNotifier>();
    // Declared last so that it is destroyed first, while the test still holds the preferences,
    // session and switches it was given.
    ProviderContainer container;
};

// The location the router's not-found page stands for; empty for any other page.
QString notFoundAt(QWidget *page)
{
    // The page may be the not-found page itself or a widget that contains it, so both are tried. A
    // null page passes through the cast as null and gives an empty string.
    const auto *notFound = qobject_cast<RouteNotFoundPage *>(page);
    if (!notFound && page)
        notFound = page->findChild<RouteNotFoundPage *>();
    return notFound ? notFound->location() : QString();
}

} // namespace

TEST_F(AppRouterTest, StartsWhereTheRedirectSendsAFreshSession)
{
    session->set({std::nullopt, false});
    EXPECT_EQ(router().location(), QStringLiteral("/"));
    router().go(QStringLiteral("/stockPage")); // a deep link before the session is restored
    EXPECT_EQ(router().location(), QStringLiteral("/"));
    // Restoring the session without a user lets the redirect run with an answer: the earlier
    // request for "/stockPage" ends at the login page.
    session->set({std::nullopt, true});
    EXPECT_TRUE(waitFor("/loginPage"));
}

TEST_F(AppRouterTest, NavigatesByRouteName)
{
    signIn();
    router().goNamed(QStringLiteral("POSPage"));
    EXPECT_EQ(router().location(), QStringLiteral("/pOSPage"));
    router().goNamed(QStringLiteral("AccountHelpPage"));
    EXPECT_EQ(router().location(), QStringLiteral("/accountHelpPage"));
    // Names are matched whole and with their case: "POSPage" works, while the path "/pOSPage", the
    // differently cased "pOSPage" and the empty string throw.
    for (const char *unnamed : {"SettingsLoyaltyPage", "/pOSPage", "pOSPage", ""}) {
        SCOPED_TRACE(unnamed);
        EXPECT_THROW(router().goNamed(QString::fromLatin1(unnamed)), std::invalid_argument);
    }
}

TEST_F(AppRouterTest, WatchedSourcesRunTheRedirectAgain)
{
    signIn();
    router().go(QStringLiteral("/reportPage"));
    ASSERT_EQ(router().location(), QStringLiteral("/reportPage"));

    session->set({std::nullopt, true});
    EXPECT_TRUE(waitFor("/loginPage"));
    // Signing in on the login page leads to "/homePage", not back to the report page that was open
    // before.
    signIn(kRoles.kasir);
    EXPECT_TRUE(waitFor("/homePage"));

    // Clearing the language outranks a valid session: the signed-in user is sent to choose one,
    // and goes home once it is set.
    container.read(localeControllerProvider)->set(std::nullopt);
    EXPECT_TRUE(waitFor("/introLanguage"));
    container.read(localeControllerProvider)->setLocale(QStringLiteral("en"));
    EXPECT_TRUE(waitFor("/homePage"));
}

TEST_F(AppRouterTest, AModuleSwitchTakesEffectAtTheNextNavigation)
{
    signIn();
    flags->set({{QStringLiteral("feature_tables_enabled"), true}});
    router().go(QStringLiteral("/diningTablesPage"));
    ASSERT_EQ(router().location(), QStringLiteral("/diningTablesPage"));

    flags->set({{QStringLiteral("feature_tables_enabled"), false}});
    // Turning a switch off must not pull the user off an open page, so this watches for a while
    // that the location does not change. Checking once would pass even if a late redirect
    // followed.
    EXPECT_TRUE(
        staysFalse([this] { return router().location() != QStringLiteral("/diningTablesPage"); }));

    // Going to the path already shown still runs the redirect, which now reads the switch as off
    // and sends the user home.
    router().go(QStringLiteral("/diningTablesPage"));
    EXPECT_EQ(router().location(), QStringLiteral("/homePage"));
}

TEST_F(AppRouterTest, ViewShowsRegisteredPagesInTheShellAndPlaceholdersElsewhere)
{
    // Only the home page is registered. That makes the later locations fall through to the
    // not-found page, inside or outside the shell.
    auto pages = std::make_shared<RoutePageRegistry>();
    // Records one entry for each build, so comparing it with a single true checks both that the
    // page was built once and that it was told it is in the shell.
    QList<bool> builtInShell;
    pages->add(QStringLiteral("/homePage"),
               [&builtInShell](const RoutePageContext &context, QWidget *parent) {
                   builtInShell << context.inShell;
                   auto *page = new QLabel(QStringLiteral("Beranda"), parent);
                   page->setObjectName(QStringLiteral("home"));
                   return page;
               });
    // The builder has to place pageArea in its own widget tree; the test later finds pages through
    // the shell's descendants. Adding it to the layout also makes the frame its parent.
    pages->setShell([](ProviderContainer &, QWidget *pageArea, QWidget *parent) {
        auto *frame = new QWidget(parent);
        frame->setObjectName(QStringLiteral("shell"));
        (new QVBoxLayout(frame))->addWidget(pageArea);
        return frame;
    });
    container.overrideWithValue(routePageRegistryProvider, pages);
    signIn();

    AppRouterView view(container);
    view.resize(1024, 768);
    view.show();
    EXPECT_EQ(container.read(rootNavigatorKeyProvider)->context, &view);
    ASSERT_EQ(view.currentPage()->objectName(), QStringLiteral("home"));
    EXPECT_EQ(builtInShell, QList<bool>{true});
    // A QPointer turns null when the widget is deleted, so it can be tested safely after the view
    // leaves the shell.
    const QPointer<QWidget> shell = view.findChild<QWidget *>(QStringLiteral("shell"));
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->isAncestorOf(view.currentPage()));

    // A shell route start-up gave no page shows the not-found page, in the shell.
    router().go(QStringLiteral("/reportPage"));
    EXPECT_EQ(notFoundAt(view.currentPage()), QStringLiteral("/reportPage"));
    // The same widget as before: moving between shell pages swaps the page and keeps the shell.
    EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("shell")), shell);
    EXPECT_TRUE(shell->isAncestorOf(view.currentPage()));

    router().go(QStringLiteral("/tidakAda"));
    EXPECT_EQ(notFoundAt(view.currentPage()), QStringLiteral("/tidakAda"));

    session->set({std::nullopt, true});
    ASSERT_TRUE(waitFor("/loginPage"));
    EXPECT_EQ(notFoundAt(view.currentPage()), QStringLiteral("/loginPage"));
    // Either outcome is accepted: the shell may be gone, or still exist without holding the login
    // page.
    EXPECT_TRUE(!shell || !shell->isAncestorOf(view.currentPage()));
}

TEST_F(AppRouterTest, PushedPagesPopBackAndGoReplacesThem)
{
    signIn();
    router().go(QStringLiteral("/homePage"));
    EXPECT_FALSE(router().canPop());
    router().push(QStringLiteral("/pOSPage"));
    router().push(QStringLiteral("/syncStatusPage"));
    EXPECT_EQ(router().stack(), (QStringList{"/homePage", "/pOSPage", "/syncStatusPage"}));
    router().pop();
    EXPECT_EQ(router().location(), QStringLiteral("/pOSPage"));
    EXPECT_TRUE(router().canPop());
    // A page's arguments keep it a page of the shell, pushed over the selling screen.
    router().pushAboveFirst(QStringLiteral("/orderCompletedPage?id=o-1"));
    // The first entry stays and everything above it is replaced: "/pOSPage" is dropped, and the
    // new location keeps its query in the stack.
    EXPECT_EQ(router().stack(), (QStringList{"/homePage", "/orderCompletedPage?id=o-1"}));
    router().go(QStringLiteral("/reportPage"));
    EXPECT_EQ(router().stack(), QStringList{"/reportPage"});
    // With one entry left there is nothing to return to, so pop leaves the location as it is.
    router().pop();
    EXPECT_EQ(router().location(), QStringLiteral("/reportPage"));

    // A push passes the redirect.
    signIn(kRoles.kasir);
    // A kasir may not open "/stockPage", so the redirect's answer "/homePage" is pushed instead.
    // The page below stays in the stack.
    router().push(QStringLiteral("/stockPage"));
    EXPECT_EQ(router().stack(), (QStringList{"/reportPage", "/homePage"}));
}

// A deep link is outside input: the location is shown as it was typed, never as markup.
TEST(RouteNotFoundPageTest, ShowsTheLocationAsPlainText)
{
    // A QLabel left on its default automatic format would detect the tags and draw bold text.
    const QString location = QStringLiteral("/<b>tebal</b>");
    RouteNotFoundPage page(location);
    const QList<QLabel *> labels = page.findChildren<QLabel *>();
    const auto shown = std::find_if(labels.begin(), labels.end(),
                                    [&](const QLabel *label) { return label->text() == location; });
    // Stops here if no label carries the exact text, because the next line dereferences the
    // iterator.
    ASSERT_NE(shown, labels.end());
    // text() returns the same string in either format, so finding the label is not enough and the
    // format needs its own check.
    EXPECT_EQ((*shown)->textFormat(), Qt::PlainText);
}

// A pro shop's staff member signs in to the running application against the local cloud server,
// goes through the pages they use and signs out with "Keluar". Skipped unless the server runs
// (BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS, see scripts/cloud-peer).

#include "ui/core/navigation/router/app_routes.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/session/session_providers.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/auth/sign_out_flow.h"
#include "application/settings/feature_flags.h"
#include "support/app_peer_session.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

struct Visitor
{
    const char *name;
    const char *role; // the account's key in the server's credentials
    StaffRole staffRole;
    QSize size;
};

void PrintTo(const Visitor &visitor, std::ostream *out)
{
    *out << visitor.name;
}

class ProSignOutPeerTest : public AppPeerTest<Visitor>
{
protected:
    [[nodiscard]] ProviderContainer &container() const { return session->container(); }
    [[nodiscard]] AppRouter &router() const { return session->router(); }
    [[nodiscard]] bool isAt(const char *path) const { return session->isAt(path); }

    // True once no worker runs any more.
    static bool idle()
    {
        return waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
    }

    // The visible button of that name in the current page or a dialog over it, or null.
    template<typename T>
    T *shown(const char *name) const
    {
        for (T *widget : session->root->findChildren<T *>(QString::fromLatin1(name))) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
};

} // namespace

TEST_P(ProSignOutPeerTest, KeluarAfterTheUsualPagesEndsOnTheSignInPageAndNothingCrashes)
{
    const Visitor &visitor = GetParam();
    ASSERT_TRUE(waitUntil([this] { return isAt("/loginPage"); }));
    ASSERT_TRUE(session->submitSignIn(peer->user("demo", visitor.role)));
    ASSERT_TRUE(waitUntil([this] { return isAt("/homePage"); }));
    ASSERT_TRUE(waitUntil([this] { return container().read(appModeProvider) == AppMode::Pro; }));

    // The owner switches every module on, as in Settings, so that their pages and counters
    // (tables, self-orders, job status) are part of the session being ended. The switches are
    // the tenant's, so the cashier's runs after the owner's meet them too.
    if (visitor.staffRole == StaffRole::Owner) {
        // The switches are read again from their table after each write, so each one is asked
        // of the switches as they are now.
        const auto shown = [this](const QString &key) {
            return container().read(featureFlagsProvider)->state().value(key, false);
        };
        for (const QString &key : FeatureKeys::all()) {
            QFuture<void> stored = container().read(featureFlagsProvider)->setEnabled(key, true);
            ASSERT_TRUE(waitUntil([&stored] { return stored.isFinished(); }));
            if (FeatureKeys::isReleased(key)) {
                ASSERT_TRUE(waitUntil([&] { return shown(key); })) << key.toStdString();
            }
        }
        ASSERT_TRUE(shown(QString(FeatureKeys::SelfOrder)));
    }

    const bool phone = visitor.size.width() < 600;
    for (const char *path :
         {"/homePage", "/pOSPage", "/operationsPage", "/managePage", "/productPage", "/stockPage",
          "/transactionsPage", "/reportPage", "/diningTablesPage", "/selfOrderInboxPage",
          "/syncStatusPage", "/settingsPage", "/accountPage"}) {
        const QString route = QString::fromLatin1(path);
        if (!roleAllows(visitor.staffRole, route))
            continue;
        SCOPED_TRACE(path);
        // A phone opens pages from its hub over home; a desktop replaces the page.
        if (phone && route != QLatin1String("/homePage") && route != QLatin1String("/accountPage"))
            router().push(route);
        else
            router().go(route);
        ASSERT_TRUE(idle());
        if (phone && route != QLatin1String("/homePage") && route != QLatin1String("/accountPage"))
            router().pop();
    }
    ASSERT_EQ(router().location(), QStringLiteral("/accountPage"));

    BdButton *keluar = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (keluar = shown<BdButton>("accountSignOut")) != nullptr; }));
    keluar->click();
    const auto confirmShown = [this] {
        for (BdConfirmDialog *dialog : session->root->findChildren<BdConfirmDialog *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return static_cast<BdConfirmDialog *>(nullptr);
    };
    ASSERT_TRUE(waitUntil([&] { return confirmShown() != nullptr; }));
    confirmShown()->confirmButton()->click();
    // Changes the cloud has not received yet (the module switches) are left behind on purpose.
    BdButton *anyway = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        anyway = shown<BdButton>(SignOutFlow::signOutAnywayName);
        return anyway || isAt("/loginPage");
    }));
    if (anyway) {
        anyway->click();
        ASSERT_TRUE(waitUntil([&] { return confirmShown() != nullptr; }));
        confirmShown()->confirmButton()->click();
    }

    ASSERT_TRUE(waitUntil([this] { return isAt("/loginPage"); }));
    EXPECT_FALSE(container().read(signedInUserProvider).has_value());
    EXPECT_TRUE(idle());
    // What the session started (sync, realtime socket, timers) may still deliver afterwards.
    EXPECT_TRUE(staysFalse([this] { return !isAt("/loginPage"); }, 4000));
    EXPECT_TRUE(isAt("/loginPage"));
}

INSTANTIATE_TEST_SUITE_P(
    Pro, ProSignOutPeerTest,
    ::testing::Values(Visitor{"OwnerPhone", "owner", StaffRole::Owner, QSize(390, 844)},
                      Visitor{"OwnerDesktop", "owner", StaffRole::Owner, QSize(1280, 800)},
                      Visitor{"KasirPhone", "kasir", StaffRole::Kasir, QSize(390, 844)},
                      Visitor{"KasirDesktop", "kasir", StaffRole::Kasir, QSize(1280, 800)}),
    appPeerTestName<Visitor>);

// How many requests a sign-in costs: the running application signs in against the local cloud
// server, opens the home, the report and the cashier page, and is left until the mirror of what
// it read has finished. Skipped unless the server runs (BRINDO_TEST_CLOUD_URL and
// BRINDO_TEST_CLOUD_CREDENTIALS, see scripts/cloud-peer).

#include "ui/core/navigation/router/app_routes.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "data/sync/mirror_activity.h"
#include "support/app_peer_session.h"
#include "support/wait.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

struct SignInVisitor
{
    const char *name;
    const char *tenant;
    const char *role;
    QSize size;
    // What the visit may cost: the sign-in, the reads of the three pages, and the mirror of the
    // collections they read, each read again at most once per finished mirror round.
    int mostRequests;
};

void PrintTo(const SignInVisitor &visitor, std::ostream *out)
{
    *out << visitor.name;
}

class ProSignInRequestsPeerTest : public AppPeerTest<SignInVisitor>
{
protected:
    // Nothing runs on a worker, no mirror is queued or running, and no request went out for a
    // while.
    [[nodiscard]] bool settles() const
    {
        const RecordingTransport &sent = *session->transport;
        int seen = -1;
        QElapsedTimer still;
        return waitUntil(
            [&] {
                const bool busy = QThreadPool::globalInstance()->activeThreadCount() > 0
                                  || session->container().read(mirrorActivityProvider)->isBusy();
                if (busy || sent.count() != seen) {
                    seen = sent.count();
                    still.start();
                    return false;
                }
                return still.elapsed() >= 1500;
            },
            60000);
    }
};

} // namespace

TEST_P(ProSignInRequestsPeerTest, OpeningThePagesAfterASignInCostsABoundedNumberOfRequests)
{
    const SignInVisitor &visitor = GetParam();
    AppPeerSession &app = *session;
    ASSERT_TRUE(waitUntil([&] { return app.isAt("/loginPage"); }));
    ASSERT_TRUE(app.submitSignIn(peer->user(visitor.tenant, visitor.role)));
    ASSERT_TRUE(waitUntil([&] { return app.isAt("/homePage"); }));
    ASSERT_TRUE(waitUntil([&] { return app.container().read(appModeProvider) == AppMode::Pro; }));
    ASSERT_TRUE(settles()) << app.transport->listing().toStdString();

    const StaffRole role = app.container().read(effectiveRoleProvider);
    for (const char *path : {"/reportPage", "/pOSPage", "/homePage"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(roleAllows(role, QString::fromLatin1(path)));
        app.router().go(QString::fromLatin1(path));
        ASSERT_TRUE(waitUntil([&] { return app.isAt(path); }));
        ASSERT_TRUE(settles()) << app.transport->listing().toStdString();
    }

    EXPECT_LE(app.transport->count(), visitor.mostRequests)
        << app.transport->listing().toStdString();
    EXPECT_EQ(app.transport->countAnswered(429), 0) << app.transport->listing().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Pro, ProSignInRequestsPeerTest,
    // Measured: the printed shop reads its own database (a handful of requests); the Pro demo
    // about 130 (owner) and 110 (cashier), nearly all of them mirror rounds. Before reads were
    // coalesced the Pro demo never fell quiet (over 17,000 requests in seven minutes).
    ::testing::Values(SignInVisitor{"PrintedOwner", "demo", "owner", QSize(1280, 800), 30},
                      SignInVisitor{"PrintedCashierPhone", "demo", "kasir", QSize(390, 844), 30},
                      SignInVisitor{"ProDemoOwner", "demoPro", "owner", QSize(1280, 800), 170},
                      SignInVisitor{"ProDemoCashierPhone", "demoPro", "kasir", QSize(390, 844),
                                    170}),
    appPeerTestName<SignInVisitor>);

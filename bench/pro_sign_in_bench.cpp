// A sign-in to a pro shop on the local test server (scripts/cloud-peer start test), through the
// whole application as a user goes: the sign-in page, the home page, then the report page. For
// each account it prints the time from pressing "Masuk" to the home's figures and to the report's
// first figures, the requests sent until then, and the requests sent until the application has
// fallen quiet (the mirror of what was read included), with how many were answered 429.
//
// Needs BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS, as the peer tests do. Runs
// offscreen unless QT_QPA_PLATFORM says otherwise.

#include "bench_size.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/session/session_providers.h"
#include "application/home/dashboard_providers.h"
#include "application/reports/report_providers.h"
#include "support/app_peer_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <functional>
#include <iterator>
#include <span>

namespace {

struct Visit
{
    const char *tenant;
    const char *role;
    const char *label;
};

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Figures on screen: a page keeps showing them while it reads again.
template<typename T>
bool showsFigures(ProviderContainer &container, const NotifierProvider<FutureNotifier<T>> &read)
{
    return container.exists(read) && container.read(read)->state().hasValue();
}

// The figures the home page shows: today's sales report for a cashier, the dashboard of the
// operational branch for the others; for a shop whose data lives in the cloud, once read from it.
bool homeShowsFigures(ProviderContainer &container, StaffRole role)
{
    if (container.read(cloudDirectProvider) && !container.read(cloudReadApiProvider))
        return false;
    if (role == StaffRole::Kasir)
        return showsFigures(container, todaySalesReportProvider);
    return showsFigures(container,
                        dashboardDataProvider(container.read(operationalBranchProvider)));
}

// Waits until no request has been sent for quietMs, at most timeoutMs in all.
void waitQuiet(const RecordingTransport &sent, int quietMs, int timeoutMs)
{
    QElapsedTimer total;
    total.start();
    int seen = -1;
    QElapsedTimer still;
    while (total.elapsed() < timeoutMs) {
        if (sent.count() != seen) {
            seen = sent.count();
            still.start();
        } else if (still.elapsed() >= quietMs
                   && QThreadPool::globalInstance()->activeThreadCount() == 0) {
            return;
        }
        QTest::qWait(50);
    }
}

int run(const CloudPeer &peer, const Visit &visit)
{
    AppPeerSession session(peer, QSize(1280, 800));
    if (!waitFor([&] { return session.isAt("/loginPage"); }, 30000)) {
        std::printf("%s: the sign-in page did not show\n", visit.label);
        return 1;
    }
    const int before = session.transport->count();
    QElapsedTimer clock;
    clock.start();
    if (!session.submitSignIn(peer.user(visit.tenant, visit.role)))
        return 1;
    ProviderContainer &container = session.container();
    if (!waitFor([&] { return session.isAt("/homePage"); }, 60000)) {
        std::printf("%s: the home page did not open\n", visit.label);
        return 1;
    }
    const StaffRole role = container.read(effectiveRoleProvider);
    const bool home = waitFor([&] { return homeShowsFigures(container, role); }, 300000);
    const qint64 homeMs = clock.elapsed();
    const int homeRequests = session.transport->count() - before;

    QElapsedTimer reportClock;
    reportClock.start();
    session.router().go(QStringLiteral("/reportPage"));
    const bool report =
        waitFor([&] { return showsFigures(container, reportSalesProvider); }, 300000);
    const qint64 reportMs = reportClock.elapsed();
    const qint64 reportSinceSignIn = clock.elapsed();
    const int reportRequests = session.transport->count() - before;

    waitQuiet(*session.transport, 3000, 120000);
    const int total = session.transport->count() - before;
    std::printf("%-18s home %s %6lld ms (%3d requests)  report %s %6lld ms after opening, %6lld ms "
                "after sign-in (%3d requests)  quiet after %4d requests, %d answered 429\n",
                visit.label, home ? "  " : "NO", static_cast<long long>(homeMs), homeRequests,
                report ? "  " : "NO", static_cast<long long>(reportMs),
                static_cast<long long>(reportSinceSignIn), reportRequests, total,
                session.transport->countAnswered(429));
    if (qEnvironmentVariableIsSet("BRINDO_BENCH_LIST"))
        std::printf("%s\n", qPrintable(session.transport->listing()));
    return home && report ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<CloudPeer> peer = CloudPeer::fromEnvironment();
    if (!peer) {
        std::printf("pro_sign_in_bench: %s\n", CloudPeer::notRunning);
        return 2;
    }
    const Visit visits[] = {
        {"demoPro", "owner", "Pro demo owner"},
        {"demoPro", "kasir", "Pro demo cashier"},
        {"demo", "owner", "printed owner"},
    };
    int failed = 0;
    // A smoke run signs in once.
    for (const Visit &visit : std::span(visits).first(BenchSize::smoke() ? 1 : std::size(visits)))
        failed += run(*peer, visit);
    return failed == 0 ? 0 : 1;
}

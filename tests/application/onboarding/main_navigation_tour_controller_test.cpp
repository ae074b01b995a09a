/*
 * Drives the navigation tour through its states: idle, running, seen and waiting for a replay.
 * tryBegin starts a run, and markSkipped, markCompleted or cancel ends it; a cancelled run does
 * not count as seen. The fixture keeps the preferences, analytics and session objects that it puts
 * in the container, so a test can switch user, make writes fail, and inspect what was stored and
 * logged.
 */
#include "application/onboarding/main_navigation_tour_controller.h"

#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "support/fake_preferences.h"
#include "support/recording_analytics.h"

#include <gtest/gtest.h>

namespace {

AuthSessionState signedInAs(const QString &id)
{
    DirectusUser user;
    user.id = id;
    return {user, true};
}

// A device with one signed-in user ("u1" unless the test changes the session).
struct TourFixture
{
    // Overrides with values instead of factories, so the providers hand out the same objects that
    // the tests inspect. The members are already initialised when this body runs.
    TourFixture()
    {
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        container.overrideWithValue<std::shared_ptr<AnalyticsService>>(analyticsProvider,
                                                                       analytics);
        container.overrideWithValue(authControllerProvider, session);
    }

    // Call it again after a session change; the tests that keep the pointer never switch user.
    [[nodiscard]] std::shared_ptr<MainNavigationTourController> tour()
    {
        return container.read(mainNavigationTourControllerProvider);
    }

    std::shared_ptr<CountingPreferences> prefs = std::make_shared<CountingPreferences>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<AuthSessionNotifier> session =
        std::make_shared<AuthSessionNotifier>(signedInAs(QStringLiteral("u1")));
    ProviderContainer container;
};

} // namespace

TEST(MainNavigationTourControllerTest, SeenIsKeptPerUserAndCountsAsSeenWithoutOne)
{
    // The literal is spelled out because it names stored data: with another key, a device would no
    // longer find its mark and the tour would count as unseen.
    EXPECT_EQ(mainNavigationTourStorageKey(QStringLiteral("u1")),
              QStringLiteral("main_navigation_tour_v1_seen_u1"));

    TourFixture device;
    // Stored for u2 while u1 is signed in, so a false for u1 shows that the mark is not shared by
    // the whole device.
    device.prefs->setBool(QStringLiteral("main_navigation_tour_v1_seen_u2"), true);
    EXPECT_FALSE(device.tour()->state().seen);

    device.session->set(signedInAs(QStringLiteral("u2")));
    EXPECT_TRUE(device.tour()->state().seen);
    EXPECT_EQ(device.tour()->userId(), QStringLiteral("u2"));

    // With no user the tour counts as seen, which is why a plain start is refused.
    device.session->set(AuthSessionState{{}, true});
    EXPECT_TRUE(device.tour()->state().seen);
    EXPECT_FALSE(device.tour()->tryBegin(false));
}

TEST(MainNavigationTourControllerTest, TryBeginRefusesWhileRunningAndAfterSeenUnlessReplaying)
{
    TourFixture device;
    const std::shared_ptr<MainNavigationTourController> tour = device.tour();
    ASSERT_TRUE(tour->tryBegin(false));
    EXPECT_TRUE(tour->state().running);
    // Replaying overrides the seen mark but not a tour in progress, so both kinds of start are
    // refused here.
    EXPECT_FALSE(tour->tryBegin(false));
    EXPECT_FALSE(tour->tryBegin(true));

    tour->markSkipped(3);
    EXPECT_EQ(tour->state(), (MainNavigationTourState{true, false, 0, 0}));
    EXPECT_FALSE(tour->tryBegin(false));
    // A replay can start directly, without a requestReplay call before it.
    ASSERT_TRUE(tour->tryBegin(true));

    // Five tryBegin calls and one skip give three events, because the three refused starts log
    // nothing.
    const QStringList events = device.analytics->events();
    ASSERT_EQ(events, (QStringList{QStringLiteral("navigation_tour_started"),
                                   QStringLiteral("navigation_tour_skipped"),
                                   QStringLiteral("navigation_tour_started")}));
    // The argument is the position in the event log. Events 0 and 2 are both starts and differ in
    // replay, which carries the value passed to tryBegin.
    EXPECT_EQ(device.analytics->parametersOf(0),
              (QVariantMap{{QStringLiteral("version"), 1}, {QStringLiteral("replay"), false}}));
    EXPECT_EQ(device.analytics->parametersOf(1),
              (QVariantMap{{QStringLiteral("version"), 1}, {QStringLiteral("step"), 3}}));
    EXPECT_EQ(device.analytics->parametersOf(2),
              (QVariantMap{{QStringLiteral("version"), 1}, {QStringLiteral("replay"), true}}));
    // The skip stored the mark, and starting the replay has not cleared it.
    EXPECT_EQ(device.prefs->getBool(QStringLiteral("main_navigation_tour_v1_seen_u1")), true);
}

TEST(MainNavigationTourControllerTest, TwoReplayRequestsAreTakenUpByOneTour)
{
    TourFixture device;
    const std::shared_ptr<MainNavigationTourController> tour = device.tour();
    // The token counts requests, so two calls bring it to 2.
    tour->requestReplay();
    tour->requestReplay();
    EXPECT_EQ(tour->state().replayToken, 2);
    EXPECT_TRUE(tour->state().hasPendingReplay());

    // One start takes up both requests. If it used up just one, hasPendingReplay would stay true
    // and a second tour would follow.
    ASSERT_TRUE(tour->tryBegin(true));
    EXPECT_FALSE(tour->state().hasPendingReplay());
    tour->markCompleted();
    EXPECT_FALSE(tour->state().hasPendingReplay());
    EXPECT_EQ(device.analytics->events().count(QStringLiteral("navigation_tour_replay")), 2);
    EXPECT_EQ(device.analytics->events().count(QStringLiteral("navigation_tour_started")), 1);
    EXPECT_EQ(device.analytics->events().last(), QStringLiteral("navigation_tour_completed"));
    // A completion reports the version alone, without the step that a skip adds.
    EXPECT_EQ(device.analytics->parametersOf(int(device.analytics->events().size()) - 1),
              (QVariantMap{{QStringLiteral("version"), 1}}));
}

TEST(MainNavigationTourControllerTest, CancelStopsARunningTourWithoutMarkingItSeen)
{
    TourFixture device;
    const std::shared_ptr<MainNavigationTourController> tour = device.tour();
    // Cancelling with nothing running is allowed and leaves the default state.
    tour->cancel();
    EXPECT_EQ(tour->state(), MainNavigationTourState{});

    ASSERT_TRUE(tour->tryBegin(false));
    tour->cancel();
    EXPECT_EQ(tour->state(), MainNavigationTourState{});
    // Nothing was written and the state is back to its default, so the plain start below succeeds
    // where a skipped tour would be refused.
    EXPECT_EQ(device.prefs->writes, 0);
    EXPECT_TRUE(tour->tryBegin(false));
}

TEST(MainNavigationTourControllerTest, AFailedWriteKeepsTheTourSeenInMemoryAndLogsNoEnd)
{
    TourFixture device;
    const std::shared_ptr<MainNavigationTourController> tour = device.tour();
    ASSERT_TRUE(tour->tryBegin(false));
    // Turned on after the start, so the exception can come from the completion alone.
    device.prefs->failWrites = true;
    EXPECT_THROW(tour->markCompleted(), AppException);
    // The caller gets the exception, yet the run is over and seen in memory, so the user is not
    // shown the tour again in this session. The end event is left out because the mark was not
    // stored.
    EXPECT_TRUE(tour->state().seen);
    EXPECT_FALSE(tour->state().running);
    EXPECT_EQ(device.analytics->events(), QStringList{QStringLiteral("navigation_tour_started")});
}

TEST(MainNavigationTourControllerTest, DescribesEachPhoneDestination)
{
    // The last row, /stockPage, gets a general sentence that names no feature; the others describe
    // their own page.
    const struct
    {
        const char *path;
        const char *description;
    } cases[] = {
        {"/homePage", "Lihat ringkasan kondisi usaha dan aktivitas penting hari ini."},
        {"/pOSPage", "Mulai transaksi penjualan dan tambahkan produk ke keranjang."},
        {"/operationsPage", "Akses meja, pesanan tersimpan, pekerjaan, dan aktivitas operasional."},
        {"/transactionsPage", "Periksa transaksi yang sudah dilakukan dan detail pembayarannya."},
        {"/managePage", "Kelola produk, stok, pembelian, pelanggan, dan data usaha lainnya."},
        {"/reportPage", "Pantau penjualan, performa usaha, dan laporan penting lainnya."},
        {"/settingsPage", "Atur struk, metode pembayaran, printer, fitur, dan tampilan aplikasi."},
        {"/accountPage", "Lihat profil, keamanan akun, dan keluar dari akun kasir."},
        {"/stockPage", "Buka dan kelola fitur pada bagian ini."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(mainNavigationTourDescription(QString::fromLatin1(c.path)),
                  QString::fromUtf8(c.description));
    }
}

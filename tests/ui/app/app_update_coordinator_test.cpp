/*
 * Runs AppUpdateCoordinator against fake storage, analytics, transport and session, and follows an
 * update offer from the check to the user's answer. The check waits until the session is marked as
 * restored. An offer then takes the controller to Available, is recorded in analytics and raises a
 * dialog over the root navigator's widget, and the answer ends in Dismissed or Completed. A test
 * that needs a certain offer calls offer() before start(), so that the coordinator finds the fake
 * service in the container.
 */
#include "ui/app/app_update_coordinator.h"

#include "ui/app/app_update_dialog.h"
#include "ui/core/navigation/router/app_router.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/storage/memory_secure_storage.h"
#include "application/services/update/app_update_controller.h"
#include "application/services/update/app_update_providers.h"
#include "support/fake_http_transport.h"
#include "support/fake_push_platform.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Answers each check with the same offer and counts the checks. Only check() is replaced; the
// launcher goes to the base class, so accepting an offer still runs the real service code up to
// the point where the address is opened.
class FakeOfferService final : public AppUpdateService
{
public:
    FakeOfferService(std::optional<AppUpdateOffer> offer, UrlLauncher launcher)
        : AppUpdateService(std::move(launcher))
        , m_offer(std::move(offer))
    {}
    std::optional<AppUpdateOffer> check() override
    {
        ++checks;
        return m_offer;
    }
    // Atomic, so that the test can read it even while a check runs on another thread.
    std::atomic<int> checks = 0;

private:
    std::optional<AppUpdateOffer> m_offer;
};

// The coordinator over a container whose session, update offer and root window the test owns.
class AppUpdateCoordinatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container.overrideWithValue<std::shared_ptr<Preferences>>(
            sharedPrefsProvider, std::make_shared<MemoryPreferences>());
        container.overrideWithValue<std::shared_ptr<AnalyticsService>>(analyticsProvider,
                                                                       analytics);
        container.overrideWithValue<std::shared_ptr<SecureStorage>>(
            secureStorageProvider, std::make_shared<MemorySecureStorage>());
        container.overrideWithValue<std::shared_ptr<HttpTransport>>(httpTransportProvider,
                                                                    transport);
        // The test owns the session, so nothing counts as restored until it says so.
        container.overrideWithValue(authControllerProvider, session);
        root.resize(400, 700);
        root.show();
        // Stands in for a mounted navigator; without a context the coordinator has no widget to
        // show its dialog on.
        container.read(rootNavigatorKeyProvider)->context = &root;
    }

    // The launcher notes the address and returns true, which reports a successful opening and lets
    // an accepted offer reach Completed. The service is also kept in a member so that its counter
    // can be read.
    void offer(std::optional<AppUpdateOffer> offered)
    {
        service =
            std::make_shared<FakeOfferService>(std::move(offered), [this](const QString &url) {
                opened << url;
                return true;
            });
        container.overrideWithValue<std::shared_ptr<AppUpdateService>>(appUpdateServiceProvider,
                                                                       service);
    }

    // Not part of SetUp, so that a test can first install an offer, a session state or a missing
    // navigator context.
    void start() { coordinator = std::make_unique<AppUpdateCoordinator>(container, nullptr, 0); }

    AppUpdateState state() { return container.read(appUpdateControllerProvider)->state(); }

    // Returns false when the phase is not reached in time, so callers can assert on it.
    bool waitForPhase(AppUpdatePhase phase)
    {
        return waitUntil([&] { return state().phase == phase; });
    }

    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<FakeHttpTransport> transport = std::make_shared<FakeHttpTransport>();
    // No user and not yet restored, the state in which the automatic check must hold back.
    std::shared_ptr<AuthSessionNotifier> session =
        std::make_shared<AuthSessionNotifier>(AuthSessionState{{}, false});
    std::shared_ptr<FakeOfferService> service;
    QStringList opened;
    QWidget root;
    ProviderContainer container;
    // The last member, hence the first destroyed: the coordinator goes before the container it
    // works on and the widget its dialog belongs to.
    std::unique_ptr<AppUpdateCoordinator> coordinator;
};

} // namespace

// No offer() here, so the container's default update service gives the answer.
TEST_F(AppUpdateCoordinatorTest, DesktopChecksOnceAfterRestoreWithoutRequestDialogOrEvent)
{
    start();
    EXPECT_TRUE(staysFalse([&] { return state().phase != AppUpdatePhase::Idle; }));

    // Restored without a user is enough: the check does not depend on somebody being signed in.
    session->set({std::nullopt, true});
    ASSERT_TRUE(waitForPhase(AppUpdatePhase::UpToDate));
    EXPECT_EQ(coordinator->dialog(), nullptr);
    // UpToDate was reached without asking the network, and with no offer there is nothing to
    // record either.
    EXPECT_TRUE(transport->requests().isEmpty());
    EXPECT_TRUE(analytics->events().isEmpty());
}

TEST_F(AppUpdateCoordinatorTest, TheAutomaticCheckRunsOncePerRun)
{
    offer(std::nullopt);
    // The session is restored before the coordinator exists, so it has to act on the state it
    // finds and not only on a change.
    session->set({std::nullopt, true});
    start();
    ASSERT_TRUE(waitForPhase(AppUpdatePhase::UpToDate));
    // Goes back to unrestored and forward again, the change that would set off a second check if
    // the first were not remembered.
    session->set({std::nullopt, false});
    session->set({std::nullopt, true});
    // Leaves time for a late second check to show itself; the count after it also proves that the
    // first one took place.
    EXPECT_TRUE(staysFalse([&] { return service->checks > 1; }));
    EXPECT_EQ(service->checks, 1);
}

TEST_F(AppUpdateCoordinatorTest, AnOptionalOfferPostponedWithNanti)
{
    // Not required and without a message of its own, so the dialog can be postponed and uses the
    // standard sentence.
    offer(AppUpdateOffer{12, false, QStringLiteral("https://contoh.id/unduh"), std::nullopt});
    session->set({std::nullopt, true});
    start();
    ASSERT_TRUE(waitUntil([&] { return coordinator->dialog() != nullptr; }));
    AppUpdateDialog *dialog = coordinator->dialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Pembaruan tersedia"));
    EXPECT_EQ(AppUpdateDialog::messageFor(*state().offer),
              QStringLiteral("Versi baru Brindo sudah tersedia."));
    ASSERT_NE(dialog->laterButton(), nullptr);
    // The order matters here: the offer is recorded when found and then when shown, and index 1
    // below reads the parameters of the second event.
    EXPECT_EQ(analytics->events(),
              (QStringList{QStringLiteral("update_available"), QStringLiteral("update_prompted")}));
    EXPECT_EQ(analytics->parametersOf(1).value(QStringLiteral("required")), false);

    QTest::mouseClick(dialog->laterButton(), Qt::LeftButton);
    // Read without waiting, so the click itself must change the phase. The offer stays in the
    // state; only the prompt is over.
    EXPECT_EQ(state().phase, AppUpdatePhase::Dismissed);
    EXPECT_TRUE(state().offer.has_value());
    EXPECT_EQ(analytics->events().count(QStringLiteral("update_dismissed")), 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AppUpdateCoordinatorTest, ARequiredOfferCannotBeDismissedOnlyAccepted)
{
    offer(AppUpdateOffer{13, true, QStringLiteral("https://contoh.id/unduh"),
                         QStringLiteral("Versi 13 wajib.")});
    session->set({std::nullopt, true});
    start();
    ASSERT_TRUE(waitUntil([&] { return coordinator->dialog() != nullptr; }));
    // A QPointer turns null if the dialog is deleted, so the check after close() can tell a
    // surviving dialog from a dangling pointer.
    QPointer<AppUpdateDialog> dialog = coordinator->dialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Pembaruan diperlukan"));
    EXPECT_EQ(AppUpdateDialog::messageFor(*state().offer), QStringLiteral("Versi 13 wajib."));
    EXPECT_EQ(dialog->laterButton(), nullptr);

    // Escape and close() are two separate ways out of a dialog, and a required offer has to
    // withstand both with its phase unchanged.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(state().phase, AppUpdatePhase::Available);

    QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForPhase(AppUpdatePhase::Completed));
    // One address, exactly the offer's own: the refused attempts to close have opened nothing.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://contoh.id/unduh")});
}

TEST_F(AppUpdateCoordinatorTest, WithoutAMountedRootNavigatorThePromptWaits)
{
    container.read(rootNavigatorKeyProvider)->context = nullptr;
    offer(AppUpdateOffer{14, false, QStringLiteral("u"), std::nullopt});
    session->set({std::nullopt, true});
    start();
    // Waiting for this event proves that the coordinator has got as far as prompting, so the
    // missing dialog below is not just a late one.
    ASSERT_TRUE(
        waitUntil([&] { return analytics->events().contains(QStringLiteral("update_prompted")); }));
    EXPECT_EQ(coordinator->dialog(), nullptr);

    // Once the navigator is back, a new check brings the offer round again, and this time the
    // dialog can be shown.
    container.read(rootNavigatorKeyProvider)->context = &root;
    (void)container.read(appUpdateControllerProvider)->check(true);
    EXPECT_TRUE(waitUntil([&] { return coordinator->dialog() != nullptr; }));
}

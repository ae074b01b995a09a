/*
 * Checks the status widgets of the top bar, first as pure functions from values to text and
 * colour, then as live widgets. The live tests publish new values through the fixture's providers,
 * mode, session or connectivity, and expect the widget to have changed by the next line, without
 * running an event loop. Visibility is part of the contract: the sync chip and the self-order bell
 * hide when they have nothing to report.
 */
#include "ui/core/navigation/app_bar_account_action.h"
#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/connection_dot.h"
#include "ui/core/navigation/self_order_inbox_indicator.h"
#include "ui/core/navigation/sync_status_indicator.h"
#include "ui/core/widgets/bd_badge.h"
#include "application/sync/sync_status_providers.h"
#include "support/signed_in_fixture.h"

#include <gtest/gtest.h>

TEST(SyncIndicatorLookTest, FromTheSummary)
{
    EXPECT_EQ(syncIndicatorLook(std::nullopt), std::nullopt);
    // The summary's first number counts failed items and the second those waiting: {2, 4, Failed}
    // reads "Gagal 2", ignoring the 4. Offline adds a number only when something waits, giving
    // "Luring" for 0 and "Luring 3" for 3.
    const struct
    {
        const char *name;
        SyncSummary summary;
        QRgb color;
        const char *text;
        const char *tooltip;
    } cases[] = {
        {"pending",
         {0, 5, SyncState::Pending},
         syncAmber,
         "Sinkron… 5",
         "Menyinkronkan 5 data ke cloud…"},
        {"failed wins over pending",
         {2, 4, SyncState::Failed},
         syncRed,
         "Gagal 2",
         "2 data gagal terkirim. Ketuk untuk melihat & mencoba ulang."},
        {"offline, nothing waiting",
         {0, 0, SyncState::Offline},
         syncRed,
         "Luring",
         "Mode luring — data dari penyimpanan lokal"},
        {"offline with waiting",
         {0, 3, SyncState::Offline},
         syncRed,
         "Luring 3",
         "Luring — 3 data tersimpan & menunggu sinkron"},
        {"every socket of the account in use",
         {0, 0, SyncState::NoLiveUpdates},
         syncAmber,
         "Tidak live",
         "Pesanan masuk tidak diperbarui langsung: semua perangkat akun ini sedang terhubung. "
         "Ketuk untuk detail."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SyncIndicatorLook> look = syncIndicatorLook(c.summary);
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(look);
        EXPECT_EQ(look->color, c.color);
        // The texts hold an ellipsis and a dash outside Latin-1, so they must be decoded as UTF-8.
        EXPECT_EQ(look->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(look->tooltip, QString::fromUtf8(c.tooltip));
    }
}

TEST(BdBadgeTest, CountText)
{
    // Zero and negative counts give no text, 99 is the last number shown exactly, and from 100 on
    // the text stays "99+".
    const struct
    {
        int count;
        const char *text;
    } cases[] = {{-1, ""}, {0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {120, "99+"}};
    for (const auto &c : cases)
        EXPECT_EQ(BdBadge::text(c.count), QString::fromLatin1(c.text)) << c.count;
}

class TopBarIndicatorsTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        host.resize(1280, 800);
    }
    // Parent of the widgets under test, mostly never shown. That is why the tests ask isHidden(),
    // which reports the widget's own state, whereas isVisible() would be false under an unshown
    // parent.
    QWidget host;
};

TEST_F(TopBarIndicatorsTest, SyncChipFollowsTheOutbox)
{
    SyncStatusIndicator chip(container, &host);
    EXPECT_TRUE(chip.isHidden()); // lite
    setMode(AppMode::Pro);
    EXPECT_TRUE(chip.isHidden()); // nothing waiting while online
    publish(pendingSyncCountProvider, pending, AsyncValue<int>::data(5));
    ASSERT_TRUE(chip.look());
    EXPECT_EQ(chip.look()->text(), QStringLiteral("Sinkron… 5"));
    EXPECT_FALSE(chip.isHidden());
    // Five items are still pending here, so this shows failures taking precedence in the live chip
    // too.
    publish(deadSyncCountProvider, dead, AsyncValue<int>::data(2));
    EXPECT_EQ(chip.look()->text(), QStringLiteral("Gagal 2"));
    // Both counts are cleared before going offline, so that the offline text appears with no
    // number.
    publish(pendingSyncCountProvider, pending, AsyncValue<int>::data(0));
    publish(deadSyncCountProvider, dead, AsyncValue<int>::data(0));
    connectivity->setOnline(false);
    EXPECT_EQ(chip.look()->text(), QStringLiteral("Luring"));
}

TEST_F(TopBarIndicatorsTest, SyncChipLeadsToTheSyncPageWhileEverySocketIsInUse)
{
    const auto full = std::make_shared<ValueNotifier<bool>>(false);
    // The test keeps a share in the notifier it hands to the container, and can so flip the value
    // while the chip is listening.
    container.overrideWithValue(socketsFullProvider, full);
    setMode(AppMode::Pro);
    SyncStatusIndicator chip(container, &host);
    EXPECT_TRUE(chip.isHidden());
    full->set(true);
    ASSERT_TRUE(chip.look());
    EXPECT_FALSE(chip.isHidden());
    EXPECT_EQ(chip.look()->text(), QStringLiteral("Tidak live"));
    // Activating the chip must put the sync page on top of the router's stack.
    chip.activate();
    EXPECT_EQ(container.read(routerProvider)->stack().last(), QStringLiteral("/syncStatusPage"));
    full->set(false);
    EXPECT_TRUE(chip.isHidden());
}

TEST_F(TopBarIndicatorsTest, SelfOrderBellNeedsTheModuleAndAWaitingOrder)
{
    incoming = count(120);
    SelfOrderInboxIndicator bell(container, &host);
    EXPECT_TRUE(bell.isHidden()); // module off
    enableAll();
    EXPECT_FALSE(bell.isHidden());
    // The badge text is capped while the tooltip keeps the exact number, 120.
    EXPECT_EQ(BdBadge::text(bell.count()), QStringLiteral("99+"));
    EXPECT_EQ(bell.toolTip(), QStringLiteral("120 pesanan Self Order menunggu"));
    // A count that is still loading is treated as nothing waiting, even though 120 was known a
    // moment ago.
    publish(incomingSelfOrderCountSourceProvider, incoming, AsyncValue<int>::loading());
    EXPECT_TRUE(bell.isHidden());
}

TEST_F(TopBarIndicatorsTest, DotIsRedForAnOfflineSessionWhileTheNetworkIsUp)
{
    ConnectionDot dot(container, &host);
    EXPECT_TRUE(dot.isOnline());
    EXPECT_EQ(dot.toolTip(), QStringLiteral("Terhubung ke internet"));
    // The last field marks the session as offline while the network stays up. The shorter value
    // set below leaves it at its default, so there the lost network alone turns the dot red.
    session->set({user(kShellRoles.owner), true, false, nullptr, true});
    EXPECT_FALSE(dot.isOnline());
    EXPECT_EQ(dot.toolTip(), QStringLiteral("Tidak ada koneksi internet"));
    session->set({user(kShellRoles.owner), true});
    connectivity->setOnline(false);
    EXPECT_FALSE(dot.isOnline());

    const struct
    {
        bool network;
        bool offlineSession;
        bool online;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const auto &c : cases)
        EXPECT_EQ(connectionDotOnline(c.network, c.offlineSession), c.online);
}

TEST_F(TopBarIndicatorsTest, AccountActionNamesTheUser)
{
    host.show();
    auto *action = new AppBarAccountAction(container, &host);
    EXPECT_EQ(action->name(), QStringLiteral("Sari Dewi"));
    EXPECT_TRUE(action->showsName());
    // A session without a user falls back to a generic name instead of an empty one.
    session->set({std::nullopt, true});
    EXPECT_EQ(action->name(), QStringLiteral("Pengguna"));
}

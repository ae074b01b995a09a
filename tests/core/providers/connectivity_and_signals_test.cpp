/*
 * Checks the signals that tell the rest of the app about the connection, changed data and the
 * state of syncing. The connection test feeds a fake watcher through a provider container and
 * collects what a listener hears; the others bump revision counters or call the summary rule
 * directly.
 */
#include "core/providers/connectivity_providers.h"
#include "core/providers/revision_providers.h"
#include "core/providers/sync_status.h"
#include "core/utils/app_exception.h"

#include <gtest/gtest.h>

namespace {

class FakeConnectivityWatcher final : public ConnectivityWatcher
{
public:
    explicit FakeConnectivityWatcher(std::optional<QList<ConnectionKind>> now)
        : m_now(std::move(now))
    {}
    QList<ConnectionKind> check() override
    {
        // Without a preset answer the check fails, which lets the test see what the flag does
        // then.
        if (!m_now)
            throw AppException(QStringLiteral("no answer"));
        return *m_now;
    }
    void report(const QList<ConnectionKind> &kinds) { Q_EMIT kindsChanged(kinds); }

private:
    std::optional<QList<ConnectionKind>> m_now;
};

} // namespace

TEST(ConnectivityTest, OnlineFlagFollowsReports)
{
    EXPECT_FALSE(isOnlineFor({ConnectionKind::None}));
    EXPECT_FALSE(isOnlineFor({}));
    // One working connection is enough, even beside a None.
    EXPECT_TRUE(isOnlineFor({ConnectionKind::Wifi, ConnectionKind::None}));

    auto watcher = std::make_shared<FakeConnectivityWatcher>(std::nullopt);
    ProviderContainer container;
    container.overrideWithValue<std::shared_ptr<ConnectivityWatcher>>(connectivityWatcherProvider,
                                                                      watcher);
    QList<bool> heard;
    // The last argument has the listener called at once with the current value.
    container.listen<bool>(
        isOnlineProvider, nullptr, [&heard](const bool &v) { heard << v; }, true);
    watcher->report({ConnectionKind::None});
    watcher->report({ConnectionKind::Ethernet});
    // The first true was heard before any report: a check that fails counts as online.
    EXPECT_EQ(heard, (QList<bool>{true, false, true}));
}

TEST(ChangeSignalsTest, BumpsCountUpAndStayPerCollection)
{
    ProviderContainer container;
    auto data = container.read(dataRevisionProvider);
    EXPECT_EQ(data->bump(), 1);
    EXPECT_EQ(data->bump(), 2);
    container.read(collectionRevisionProvider(QStringLiteral("Orders")))->bump();
    EXPECT_EQ(container.read(collectionRevisionProvider(QStringLiteral("Orders")))->state(), 1);
    EXPECT_EQ(container.read(collectionRevisionProvider(QStringLiteral("Stocks")))->state(), 0);
    // Two bumps of the data revision and one of Orders leave the other counters at 0.
    EXPECT_EQ(container.read(syncQueueRevisionProvider)->state(), 0);
}

TEST(SyncStatusTest, SummaryRules)
{
    // The arguments give pending before failed, the summary failed before pending: 5 and 3 become
    // {3, 5}. Lite shows nothing whatever the counts, offline shows even with nothing waiting, and
    // failed writes take precedence over pending ones.
    EXPECT_EQ(syncSummaryFor(AppMode::Lite, false, 4, 2), std::nullopt);
    EXPECT_EQ(syncSummaryFor(AppMode::Pro, false, 0, 0), (SyncSummary{0, 0, SyncState::Offline}));
    EXPECT_EQ(syncSummaryFor(AppMode::Pro, true, 5, 3), (SyncSummary{3, 5, SyncState::Failed}));
    EXPECT_EQ(syncSummaryFor(AppMode::Pro, true, 5, 0), (SyncSummary{0, 5, SyncState::Pending}));
    EXPECT_EQ(syncSummaryFor(AppMode::Pro, true, 0, 0), std::nullopt);
}

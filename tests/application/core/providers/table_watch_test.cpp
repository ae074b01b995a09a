#include "application/core/providers/table_watch.h"

#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/sync/mirror_activity.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> g_builds{0};

// A read of two tables, as a feature's list provider is written.
const Provider<int> unitsReadProvider(QStringLiteral("unitsRead"), [](ProviderRef &ref) {
    readsTables(ref, {Tables::Customers, Tables::Categories});
    return ++g_builds;
});

void write(AppDatabase &db, const QString &sql)
{
    runAsync([&db, sql] { db.connection().executeScript(sql); }).waitForFinished();
}

} // namespace

TEST(TableWatchTest, ARelevantCommitRebuildsOnceAndOthersDoNot)
{
    g_builds = 0;
    const auto db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    ProviderContainer container;
    container.overrideWithValue(appDatabaseProvider, db);
    int seen = 0;
    container.listen<int>(unitsReadProvider, &container, [&](const int &v) { seen = v; });
    ASSERT_EQ(g_builds, 1);

    // A commit to a table the read does not name leaves it alone.
    write(*db, QStringLiteral("INSERT INTO suppliers (id, name) VALUES ('s', 'S');"));
    EXPECT_TRUE(staysFalse([&] { return g_builds > 1; }));

    // Several commits before the event loop runs make one rebuild, and the listener hears it.
    write(*db, QStringLiteral("INSERT INTO categories (id, name) VALUES ('k', 'K');"));
    write(*db, QStringLiteral("INSERT INTO customers (id, name) VALUES ('c', 'C');"));
    ASSERT_TRUE(waitUntil([&] { return seen == 2; }));
    EXPECT_TRUE(staysFalse([&] { return g_builds > 2; }));

    // The next commit after a rebuild is heard again.
    write(*db, QStringLiteral("UPDATE customers SET name = 'D';"));
    EXPECT_TRUE(waitUntil([&] { return seen == 3; }));
}

TEST(TableWatchTest, RetryRunsTheReadAgain)
{
    g_builds = 0;
    const auto db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    ProviderContainer container;
    container.overrideWithValue(appDatabaseProvider, db);
    container.listen<int>(unitsReadProvider, &container, [](const int &) {});
    retryOf(container, unitsReadProvider)();
    EXPECT_EQ(g_builds, 2);
}

namespace {

std::atomic<int> g_reads{0};
std::atomic<int> g_running{0};
std::atomic<int> g_mostAtOnce{0};
std::atomic<bool> g_hold{false};

// A read on a worker, as the cloud reads are: it counts how many run at once and waits while the
// test holds it.
const NotifierProvider<FutureNotifier<int>> slowReadProvider(
    QStringLiteral("slowRead"),
    [](ProviderRef &ref) {
        readsTables(ref, {Tables::Categories});
        return readOnWorker<int>(ref, [] {
            const int running = ++g_running;
            g_mostAtOnce = std::max(g_mostAtOnce.load(), running);
            while (g_hold)
                QThread::msleep(5);
            --g_running;
            return ++g_reads;
        });
    },
    /*autoDispose=*/true);

struct SlowReadFixture : ::testing::Test
{
    void SetUp() override
    {
        g_reads = 0;
        g_running = 0;
        g_mostAtOnce = 0;
        g_hold = false;
        container.overrideWithValue(appDatabaseProvider, db);
        container.listen<std::shared_ptr<FutureNotifier<int>>>(
            slowReadProvider, &container, [](const std::shared_ptr<FutureNotifier<int>> &) {});
    }
    void TearDown() override
    {
        g_hold = false;
        QThreadPool::globalInstance()->waitForDone();
    }

    [[nodiscard]] int shown()
    {
        const AsyncValue<int> &state = container.read(slowReadProvider)->state();
        return state.hasValue() && !state.isLoading() ? state.value() : 0;
    }

    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    ProviderContainer container;
};

} // namespace

TEST_F(SlowReadFixture, CommitsWhileTheReadRunsReadOnceMoreAfterItNotBesideIt)
{
    ASSERT_TRUE(waitUntil([&] { return shown() == 1; }));
    g_hold = true;
    write(*db, QStringLiteral("INSERT INTO categories (id, name) VALUES (lower(hex(randomblob(8))), 'K');"));
    ASSERT_TRUE(waitUntil([&] { return g_running == 1; }));

    // A burst while that read is on its way starts nothing beside it.
    for (int i = 0; i < 5; ++i) {
        write(*db, QStringLiteral("INSERT INTO categories (id, name) VALUES (lower(hex(randomblob(8))), 'K');"));
        QTest::qWait(20);
    }
    EXPECT_TRUE(staysFalse([&] { return g_running > 1; }));
    g_hold = false;

    // Once it ended, the burst is read once.
    ASSERT_TRUE(waitUntil([&] { return shown() == 3; }));
    EXPECT_TRUE(staysFalse([&] { return g_reads > 3; }, 300));
    EXPECT_EQ(g_mostAtOnce, 1);
}

TEST_F(SlowReadFixture, AMirrorRoundIsReadOnceWhenItEndsAndOtherWritersAtOnce)
{
    ASSERT_TRUE(waitUntil([&] { return shown() == 1; }));
    const std::shared_ptr<MirrorActivity> mirror = container.read(mirrorActivityProvider);
    // A round that commits collection after collection on the mirror's thread.
    const auto round = [&] {
        runAsync([&] {
            mirror->enterThread();
            for (int i = 0; i < 6; ++i) {
                db->connection().executeScript(QStringLiteral("INSERT INTO categories (id, name) VALUES (lower(hex(randomblob(8))), 'K');"));
                QThread::msleep(20);
            }
            mirror->leaveThread();
        }).waitForFinished();
    };

    mirror->begin();
    round();
    EXPECT_TRUE(staysFalse([&] { return g_reads > 1; }, 300));
    mirror->end();
    ASSERT_TRUE(waitUntil([&] { return shown() == 2; }));
    EXPECT_TRUE(staysFalse([&] { return g_reads > 2; }, 300));

    // Another writer's commit while a round runs is read at once; that read has seen the
    // round's commits before it, so the end of the round reads nothing more.
    mirror->begin();
    round();
    write(*db, QStringLiteral("INSERT INTO categories (id, name) VALUES (lower(hex(randomblob(8))), 'K');"));
    ASSERT_TRUE(waitUntil([&] { return shown() == 3; }));
    mirror->end();
    EXPECT_TRUE(staysFalse([&] { return g_reads > 3; }, 300));
}

#include "core/providers/table_watch.h"

#include "core/providers/database_providers.h"
#include "core/utils/run_async.h"
#include "data/local/app_database.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <gtest/gtest.h>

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

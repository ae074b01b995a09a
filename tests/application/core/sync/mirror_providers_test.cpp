/*
 * Drives the stock mirror providers through a container with a scripted HTTP transport, and judges
 * them by their state, the requests the transport recorded and the marks left in the store. Each
 * test builds its own fixture and sets mode, store or handler before the first provider read, so
 * that read already sees them. Later tests cover the branch price map and the hooks that pass a
 * cloud read on to the sync engine.
 */
#include "application/core/sync/mirror_providers.h"
#include "application/core/sync/mirror_hook_providers.h"
#include "foundation/utils/json.h"
#include "application/branches/branch_price_providers.h"

#include "data/sync/branch_price_store.h"
#include "support/cloud_session_container.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

struct MirrorFixture : CloudSessionContainer
{
    // Passing std::nullopt gives a signed-out session. The retry delay is cut to 50 ms so that a
    // second mirror attempt falls within the time a test waits.
    explicit MirrorFixture(std::optional<DirectusUser> user = userOf("u1", QStringLiteral("t1")))
        : CloudSessionContainer(std::move(user))
    {
        container.overrideWithValue(stockMirrorRetryDelayProvider, std::chrono::milliseconds(50));
        answerEverything(true);
    }

    // Every read answers empty (or, failing, with a server error).
    void answerEverything(bool ok)
    {
        // The flag is captured by value because the handler outlives this call. Flow calls get an
        // object under "data" while other paths get an empty array, so a mirror run succeeds
        // without bringing any rows.
        transport->setHandler([ok](const HttpRequest &request) {
            if (!ok)
                return jsonResponse(500, {{"errors", Json::array()}});
            if (request.path.startsWith(QLatin1String("/flows/")))
                return jsonResponse(200, {{"ok", true}, {"data", Json::object()}});
            return jsonResponse(200, {{"data", Json::array()}});
        });
    }

    // Keeps the provider alive as the point of sale does, and waits for its answer.
    std::optional<bool> ready()
    {
        // One listener is enough for the fixture's life; the flag stops a second call from adding
        // another.
        if (!m_listening) {
            container.listen<std::shared_ptr<FutureNotifier<bool>>>(stockMirrorReadyProvider,
                                                                    nullptr, [](const auto &) {});
            m_listening = true;
        }
        // A timeout gives std::nullopt, which keeps "never answered" apart from an answered false.
        std::optional<bool> answer;
        const bool answered = waitUntil([&] {
            const AsyncValue<bool> state = container.read(stockMirrorReadyProvider)->state();
            if (!state.isLoading() && state.hasValue())
                answer = state.value();
            return answer.has_value();
        });
        return answered ? answer : std::nullopt;
    }

    int stocksRevision() { return collectionRevision("Stocks"); }

    bool m_listening = false;
};

// The state is read once without waiting, so the value must be there synchronously. The empty
// request list shows that no mirror run was started to get it.
TEST(MirrorProvidersTest, OffTheCloudOrWithoutASyncEngineStockIsReadyAtOnce)
{
    const struct
    {
        const char *name;
        AppMode mode;
        bool cloudDirect;
    } cases[] = {
        {"lite", AppMode::Lite, true},
        {"pro before the move to the cloud", AppMode::Pro, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MirrorFixture f;
        f.setMode(c.mode);
        f.container.read(testDirectProvider)->set(c.cloudDirect);
        const AsyncValue<bool> state = f.container.read(stockMirrorReadyProvider)->state();
        ASSERT_TRUE(state.hasValue());
        EXPECT_TRUE(state.value());
        EXPECT_TRUE(f.transport->requests().isEmpty());
    }
    MirrorFixture signedOut(std::nullopt);
    EXPECT_TRUE(signedOut.container.read(stockMirrorReadyProvider)->state().value());
}

// Seeding both the watermark and the migration state makes the ledger count as mirrored.
// staysFalse then watches for a late revision change, which a single check would miss.
TEST(MirrorProvidersTest, AMirroredLedgerIsReadyWithoutAReadOrAReload)
{
    MirrorFixture f;
    f.store.setWatermark("Stocks", "2025-01-01T00:00:00.000Z");
    f.store.setMigrationState("stocks_branch_v1");
    EXPECT_EQ(f.ready(), true);
    EXPECT_TRUE(staysFalse([&] { return f.stocksRevision() != 0; }));
    EXPECT_TRUE(f.transport->requests().isEmpty());
}

// The store starts without marks, so readiness has to come from a real run. Watermarks are
// expected for Stocks and Orders even though the answers hold no rows, and the revision is awaited
// because it may move after the answer.
TEST(MirrorProvidersTest, TheLedgerIsMirroredOnceAndStockReadersReload)
{
    MirrorFixture f;
    EXPECT_EQ(f.ready(), true);
    EXPECT_EQ(f.store.migrationState(), "done");
    EXPECT_TRUE(f.store.watermark("Stocks"));
    EXPECT_TRUE(f.store.watermark("Orders"));
    EXPECT_TRUE(waitUntil([&] { return f.stocksRevision() == 1; }));
    EXPECT_FALSE(f.transport->requestsTo("/items/Stocks").isEmpty());
}

TEST(MirrorProvidersTest, AFailingMirrorAnswersNotReadyAndIsTriedAgain)
{
    MirrorFixture f;
    f.answerEverything(false);
    EXPECT_EQ(f.ready(), false);
    // Counted after the first failure has been reported: any further request comes from the
    // provider's own retry, as the test asks for nothing in between.
    const qsizetype firstTry = f.transport->requests().size();
    EXPECT_TRUE(waitUntil([&] { return f.transport->requests().size() > firstTry; }));

    // State is polled directly here, because ready() returns the first settled answer and that may
    // still be the old false.
    f.answerEverything(true);
    EXPECT_TRUE(waitUntil([&] {
        const AsyncValue<bool> state = f.container.read(stockMirrorReadyProvider)->state();
        return !state.isLoading() && state.hasValue() && state.value();
    }));
    EXPECT_EQ(f.store.migrationState(), "done");
}

// Of three rows only bp-1 may show: bp-2 carries the true flag and bp-3 belongs to B2. The map
// therefore holds kopi at 15000, not 17000.
TEST(MirrorProvidersTest, TheSellingScreensSeeTheOperationalBranchsLivePrices)
{
    MirrorFixture f;
    BranchPriceStore prices(*f.syncDb);
    prices.upsert({"bp-1", "B1", "kopi", 15000, 9000.0, false, 0});
    prices.upsert({"bp-2", "B1", "teh", 5000, std::nullopt, true, 0});
    prices.upsert({"bp-3", "B2", "kopi", 17000, std::nullopt, false, 0});
    // On a timeout the inner expectation fails and an empty map is returned, so the emptiness
    // check after the mode switch cannot pass unnoticed by mistake.
    const auto pricesNow = [&] {
        std::optional<QHash<QString, BranchItemPrice>> map;
        EXPECT_TRUE(waitUntil([&] {
            const auto state = f.container.read(cachedBranchPricesProvider)->state();
            if (!state.isLoading() && state.hasValue())
                map = state.value();
            return map.has_value();
        }));
        return map.value_or(QHash<QString, BranchItemPrice>());
    };
    f.container.listen<std::shared_ptr<FutureNotifier<QHash<QString, BranchItemPrice>>>>(
        cachedBranchPricesProvider, nullptr, [](const auto &) {});

    const QHash<QString, BranchItemPrice> map = pricesNow();
    EXPECT_EQ(map.keys(), QStringList({"kopi"}));
    EXPECT_EQ(map.value("kopi").price, 15000);

    // The price rows stay in the store; the mode alone must empty the map.
    f.setMode(AppMode::Lite);
    EXPECT_TRUE(pricesNow().isEmpty());
}

} // namespace

TEST(MirrorProvidersTest, ACloudReadsMirrorHookReachesTheSyncEngine)
{
    MirrorFixture f;
    const CloudReadApi::MirrorCallback mirror = f.container.read(mirrorAfterReadProvider);
    ASSERT_TRUE(mirror);
    EXPECT_TRUE(f.container.read(fullMirrorResyncProvider));

    // The hook returns before the request is seen, so the test waits for it. The full resync hook
    // is only checked for being set and is not called.
    mirror(QStringLiteral("Stocks"));
    EXPECT_TRUE(waitUntil([&] { return !f.transport->requestsTo("/items/Stocks").isEmpty(); }));
}

// An empty std::function converts to false, so a caller has to test a hook before calling it.
TEST(MirrorProvidersTest, WithoutASyncEngineTheHooksAreEmpty)
{
    MirrorFixture f;
    f.setMode(AppMode::Lite);
    EXPECT_FALSE(f.container.read(mirrorAfterReadProvider));
    EXPECT_FALSE(f.container.read(fullMirrorResyncProvider));
}
